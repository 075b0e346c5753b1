/*
 * Holds a renderer's material slots and turns them, with the mesh a subclass supplies, into draw
 * calls and world bounds. mMaterials and mOwnCopy run in parallel, so each change of the slot
 * count must resize both. Enabling adds the renderer to the render system's registry, and
 * disabling or destruction takes it out. AppendDraws walks the slots and has MakeDraw fill in each
 * call from the current transform, layer and settings.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korveld::engine
{

// The own-copy flags start false even where the source had its own copy. GetMaterial on the new
// renderer therefore instantiates again instead of handing out the source's material for editing.
Renderer::Renderer(const Renderer& other)
    : Component(other), mMaterials(other.mMaterials), mOwnCopy(other.mMaterials.size(), false),
      mShadowCasting(other.mShadowCasting), mReceiveShadows(other.mReceiveShadows),
      mLightmapIndex(other.mLightmapIndex), mLightmapScaleOffset(other.mLightmapScaleOffset)
{
    // A copied renderer shares the source's materials (copies included) until it asks for its own.
}

Renderer::~Renderer()
{
    // TryGet keeps destruction from creating a render system merely to unregister. Unregistering
    // here as well as in OnDisable keeps a dead pointer out of the registry.
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterRenderer(*this);
    }
}

void Renderer::OnEnable()
{
    RenderSystem::Get().RegisterRenderer(*this);
}

void Renderer::OnDisable()
{
    if (RenderSystem* system = RenderSystem::TryGet())
    {
        system->UnregisterRenderer(*this);
    }
}

std::shared_ptr<Material> Renderer::GetSharedMaterial() const
{
    return mMaterials.empty() ? nullptr : mMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material)
{
    if (mMaterials.empty())
    {
        mMaterials.resize(1);
        mOwnCopy.resize(1, false);
    }
    mMaterials[0] = std::move(material);
    mOwnCopy[0] = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials)
{
    mMaterials = std::move(materials);
    mOwnCopy.assign(mMaterials.size(), false);
}

std::shared_ptr<Material> Renderer::GetMaterial()
{
    if (mMaterials.empty() || !mMaterials[0])
    {
        return nullptr;
    }
    if (!mOwnCopy[0])
    {
        // The copy replaces the slot's entry, so later draws use it while other holders of the
        // shared material see no change.
        mMaterials[0] = Material::Instantiate(*mMaterials[0]);
        mOwnCopy[0] = true;
    }
    return mMaterials[0];
}

// Empty slots stay null in the result, so its indices still match the slots.
std::vector<std::shared_ptr<Material>> Renderer::GetMaterials()
{
    for (std::size_t i = 0; i < mMaterials.size(); ++i)
    {
        if (mMaterials[i] && !mOwnCopy[i])
        {
            mMaterials[i] = Material::Instantiate(*mMaterials[i]);
            mOwnCopy[i] = true;
        }
    }
    return mMaterials;
}

bool Renderer::HasOwnCopy(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < mOwnCopy.size() && mOwnCopy[static_cast<std::size_t>(index)];
}

void Renderer::SetMaterial(std::shared_ptr<Material> material)
{
    SetSharedMaterial(std::move(material));
    // SetSharedMaterial has made sure slot 0 exists and cleared its flag. Setting the flag again
    // stops GetMaterial from copying the assigned material; a null one stays unflagged.
    mOwnCopy[0] = mMaterials[0] != nullptr;
}

// Transforms all eight corners of the local box and encloses them, because under rotation any
// corner may become an extreme. A box with extents of 1 turned 45 degrees about y reaches about
// 1.41 along x and z, so the result can be looser than the mesh itself.
Bounds Renderer::GetBounds() const
{
    const Transform* transform = GetTransform();
    const Mesh* mesh = GetDrawnMesh();
    if (mesh == nullptr)
    {
        return Bounds(transform->GetPosition(), Vector3::Zero());
    }
    const Matrix4x4 toWorld = transform->LocalToWorldMatrix();
    const Bounds& local = mesh->GetBounds();
    const Vector3 e = local.extents;
    Vector3 min;
    Vector3 max;
    for (int corner = 0; corner < 8; ++corner)
    {
        // Each bit of corner picks the sign on one axis: 5 is binary 101, giving +x, -y, +z.
        const Vector3 p = local.center + Vector3((corner & 1) != 0 ? e.x : -e.x, (corner & 2) != 0 ? e.y : -e.y,
                                                 (corner & 4) != 0 ? e.z : -e.z);
        const Vector3 w = toWorld.MultiplyPoint3x4(p);
        // Corner 0 seeds both limits, so the initial values of min and max never widen the box.
        min = corner == 0 ? w : Vector3::Min(min, w);
        max = corner == 0 ? w : Vector3::Max(max, w);
    }
    return Bounds::FromMinMax(min, max);
}

// Fields not set here keep their defaults: the whole index range, no bones and no known world
// bounds. The mesh and material are plain pointers that the call does not own.
DrawCall Renderer::MakeDraw(int subMesh, const Material* material) const
{
    DrawCall call;
    call.mesh = GetDrawnMesh();
    call.subMesh = subMesh;
    call.material = material;
    call.localToWorld = GetTransform()->LocalToWorldMatrix();
    call.layer = GetGameObject()->GetLayer();
    call.lightmapIndex = mLightmapIndex;
    call.lightmapScaleOffset = mLightmapScaleOffset;
    call.shadowCasting = mShadowCasting;
    call.receiveShadows = mReceiveShadows;
    call.rendererId = GetInstanceId();
    return call;
}

// Adds to draws without clearing it, so several renderers can share one list. With 3 sub-meshes
// and 2 slots, the second one empty, count is 2 and a single draw is added.
void Renderer::AppendDraws(std::vector<DrawCall>& draws) const
{
    const Mesh* mesh = GetDrawnMesh();
    if (mesh == nullptr)
    {
        return;
    }
    // One draw per sub-mesh that has a material; slots beyond the sub-meshes draw nothing.
    const int count = std::min(mesh->GetSubMeshCount(), static_cast<int>(mMaterials.size()));
    for (int i = 0; i < count; ++i)
    {
        const Material* material = mMaterials[static_cast<std::size_t>(i)].get();
        if (material != nullptr)
        {
            draws.push_back(MakeDraw(i, material));
        }
    }
}

} // namespace korveld::engine
