#include "engine/render/SkinnedMeshRenderer.h"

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
    const std::size_t first = draws.size();
    Renderer::AppendDraws(draws);
    if (draws.size() == first || mBones.empty())
    {
        return;
    }
    std::vector<Matrix4x4> bones;
    bones.reserve(mBones.size());
    const Matrix4x4 own = GetTransform()->LocalToWorldMatrix();
    for (const Transform* bone : mBones)
    {
        bones.push_back(bone != nullptr ? bone->LocalToWorldMatrix() : own);
    }
    for (std::size_t i = first; i < draws.size(); ++i)
    {
        draws[i].boneMatrices = bones;
    }
}

} // namespace korveld::engine
