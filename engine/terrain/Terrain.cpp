/*
 * Places height data in the world and keeps a registry of the enabled terrains by instance id.
 * Height and coordinate queries first subtract the terrain's position, then work in the tile's own
 * coordinates; with no data set, they answer with neutral values.
 */
#include "engine/terrain/Terrain.h"

#include "engine/render/RenderSystem.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/TerrainData.h"
#include "engine/terrain/TerrainOcclusion.h"

namespace korveld::engine
{
namespace
{

// Created on first use, so it exists however early a terrain registers.
std::map<std::uint64_t, Terrain*>& ActiveTerrains()
{
    static std::map<std::uint64_t, Terrain*> terrains;
    return terrains;
}

} // namespace

const std::map<std::uint64_t, Terrain*>& Terrain::GetActiveTerrains()
{
    return ActiveTerrains();
}

Terrain::~Terrain()
{
    // The map holds plain pointers, so the entry must not outlive the object; erasing one that
    // OnDisable already removed does nothing.
    ActiveTerrains().erase(GetInstanceId());
}

void Terrain::OnEnable()
{
    ActiveTerrains()[GetInstanceId()] = this;
    // Views see past renderers hidden by the ground no more.
    RenderSystem::Get().SetOccluder(&TerrainOcclusion::Get());
}

void Terrain::OnDisable()
{
    ActiveTerrains().erase(GetInstanceId());
}

Vector3 Terrain::GetPosition() const
{
    const Transform* t = GetTransform();
    return t != nullptr ? t->GetPosition() : Vector3::Zero();
}

float Terrain::SampleHeight(const Vector3& worldPosition) const
{
    if (!mData)
    {
        return 0.0f;
    }
    // Only the position is taken off; the transform's rotation and scale play no part.
    const Vector3 local = worldPosition - GetPosition();
    return HeightfieldSurfaceHeight(mData->View(), local.x, local.z);
}

Vector2 Terrain::WorldToNormalized(const Vector3& worldPosition) const
{
    if (!mData)
    {
        return Vector2::Zero();
    }
    const Vector3 local = worldPosition - GetPosition();
    const Vector3& size = mData->GetSize();
    // Points outside the tile give values below 0 or above 1, as nothing is clamped.
    return Vector2(local.x / size.x, local.z / size.z);
}

Vector3 Terrain::GetInterpolatedNormal(float u, float v) const
{
    return mData ? mData->GetInterpolatedNormal(u, v) : Vector3::Up();
}

float Terrain::GetSteepness(float u, float v) const
{
    return mData ? mData->GetSteepness(u, v) : 0.0f;
}

Vector2 Terrain::LightmapCoordAt(const Vector2& uv) const
{
    const Vector4& so = mLightmapScaleOffset;
    // x and y scale, z and w shift: uv (0.5, 0.5) with (0.25, 0.25, 0.5, 0) gives (0.625, 0.125).
    return Vector2(uv.x * so.x + so.z, uv.y * so.y + so.w);
}

// Sets this terrain's links only; the neighbours' own links back are not touched.
void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    mLeft = Handle<Terrain>(left);
    mTop = Handle<Terrain>(top);
    mRight = Handle<Terrain>(right);
    mBottom = Handle<Terrain>(bottom);
}

void Terrain::RemapReferences(const CloneContext& context)
{
    context.Remap(mLeft);
    context.Remap(mTop);
    context.Remap(mRight);
    context.Remap(mBottom);
}

} // namespace korveld::engine
