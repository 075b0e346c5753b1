/*
 * Lets the base renderer make the draws, then attaches one set of bone matrices to those it added.
 * The bones are plain pointers into the object tree, so a clone has to have them remapped.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/render/Mesh.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

void SkinnedMeshRenderer::RemapReferences(const CloneContext& context)
{
    for (Transform*& bone : mBones)
    {
        context.Remap(bone);
    }
    context.Remap(mRootBone);
}

void SkinnedMeshRenderer::AppendDraws(std::vector<DrawCall>& draws) const
{
    // The list may already hold other renderers' draws; the old size marks where this renderer's
    // begin.
    const std::size_t first = draws.size();
    Renderer::AppendDraws(draws);
    if (draws.size() == first || mBones.empty())
    {
        return;
    }
    std::vector<Matrix4x4> bones;
    bones.reserve(mBones.size());
    const Matrix4x4 own = GetTransform()->LocalToWorldMatrix();
    // With bind poses, each matrix carries a vertex from the mesh's modelled pose straight to the world.
    const std::vector<Matrix4x4>* bindPoses = mMesh != nullptr ? &mMesh->GetBindPoses() : nullptr;
    // Bind poses pair with bones by index, so they are used only when both counts agree.
    const bool bound = bindPoses != nullptr && bindPoses->size() == mBones.size();
    for (std::size_t i = 0; i < mBones.size(); ++i)
    {
        const Transform* bone = mBones[i];
        const Matrix4x4 world = bone != nullptr ? bone->LocalToWorldMatrix() : own;
        bones.push_back(bound ? world * (*bindPoses)[i] : world);
    }
    for (std::size_t i = first; i < draws.size(); ++i)
    {
        draws[i].boneMatrices = bones;
    }
}

} // namespace korveld::engine
