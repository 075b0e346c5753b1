/*
 * Answers the physics queries for a terrain tile straight from the shared height data on each
 * call, so no copy of the grid is kept here; without data the box is a default one and the version
 * is 0.
 */
#include "engine/terrain/TerrainCollider.h"

#include "engine/physics/RaycastHit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainData.h"

namespace korveld::engine
{

void TerrainCollider::SetTerrainData(std::shared_ptr<TerrainData> data)
{
    mData = std::move(data);
    // Needed besides the version: two data objects can carry equal change counts, so the count
    // alone would not reveal a swap.
    MarkShapeChanged();
}

Bounds TerrainCollider::GetLocalBounds() const
{
    return mData ? mData->GetBounds() : Bounds();
}

Bounds TerrainCollider::GetBounds() const
{
    Bounds b = GetLocalBounds();
    if (const Transform* t = GetTransform())
    {
        b.center = b.center + t->GetPosition();
    }
    return b;
}

HeightfieldView TerrainCollider::GetHeightfield() const
{
    return mData ? mData->View() : HeightfieldView{};
}

std::uint64_t TerrainCollider::GetHeightfieldVersion() const
{
    return mData ? mData->GetChangeCount() : 0;
}

void TerrainCollider::CompleteHit(RaycastHit& hit) const
{
    if (!mData)
    {
        return;
    }
    const Transform* t = GetTransform();
    const Vector3 local = hit.point - (t != nullptr ? t->GetPosition() : Vector3::Zero());
    const Vector3& size = mData->GetSize();
    // A tile at x = 100 that is 1000 wide turns a hit at x = 350 into u = 0.25.
    const Vector2 uv(local.x / size.x, local.z / size.z);
    hit.textureCoord = uv;
    const Terrain* terrain = GetComponent<Terrain>();
    hit.lightmapCoord = terrain != nullptr ? terrain->LightmapCoordAt(uv) : uv;
}

} // namespace korveld::engine
