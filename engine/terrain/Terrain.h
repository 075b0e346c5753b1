#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace korveld::engine
{

class Material;
class TerrainData;

/// How a terrain tile is drawn.
enum class TerrainMaterialType
{
    /// The engine's built-in terrain material.
    BuiltInStandard,
    /// A copy of `materialTemplate`.
    Custom,
};

/// A terrain tile in the scene: its height data placed at the object's world position (rotation and scale of the
/// object are not applied to terrain), how it is drawn and lit, and its neighbours.
class Terrain : public Component
{
public:
    Terrain() = default;
    Terrain(const Terrain&) = default;
    ~Terrain() override;
    KV_COMPONENT_CLONE(Terrain)
    std::string TypeName() const override { return "Terrain"; }

    const std::shared_ptr<TerrainData>& GetTerrainData() const { return mData; }
    void SetTerrainData(std::shared_ptr<TerrainData> data) { mData = std::move(data); }

    /// World position of the tile's corner (0, 0, 0) of its local space.
    Vector3 GetPosition() const;
    /// Height of the surface below or above a world position, in metres relative to the tile's position (add
    /// GetPosition().y for a world height). Positions outside the tile are clamped onto its border; 0 without data.
    float SampleHeight(const Vector3& worldPosition) const;
    /// World position to normalised tile coordinates (0..1 along x and z, not clamped).
    Vector2 WorldToNormalized(const Vector3& worldPosition) const;
    /// Smooth surface normal at normalised (u, v); up without data.
    Vector3 GetInterpolatedNormal(float u, float v) const;
    /// Slope in degrees at normalised (u, v).
    float GetSteepness(float u, float v) const;

    /// Light map this tile is baked into (-1: none) and where: coordinate = normalised (u, v) * (x, y) + (z, w).
    int GetLightmapIndex() const { return mLightmapIndex; }
    void SetLightmapIndex(int index) { mLightmapIndex = index; }
    const Vector4& GetLightmapScaleOffset() const { return mLightmapScaleOffset; }
    void SetLightmapScaleOffset(const Vector4& scaleOffset) { mLightmapScaleOffset = scaleOffset; }
    /// Light-map coordinate of normalised tile position (u, v).
    Vector2 LightmapCoordAt(const Vector2& uv) const;

    TerrainMaterialType GetMaterialType() const { return mMaterialType; }
    void SetMaterialType(TerrainMaterialType type) { mMaterialType = type; }
    const std::shared_ptr<Material>& GetMaterialTemplate() const { return mMaterialTemplate; }
    void SetMaterialTemplate(std::shared_ptr<Material> material) { mMaterialTemplate = std::move(material); }
    /// Distance in metres beyond which the low-resolution base map is drawn (default 1000).
    float GetBasemapDistance() const { return mBasemapDistance; }
    void SetBasemapDistance(float distance) { mBasemapDistance = distance; }
    /// Asks the renderer to rebuild the base map; bumps GetBasemapVersion().
    void MarkBasemapDirty() { ++mBasemapVersion; }
    std::uint64_t GetBasemapVersion() const { return mBasemapVersion; }

    /// Tiles on the four sides (for matching borders); each may be absent.
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    Terrain* GetLeftNeighbor() const { return mLeft.Get(); }
    Terrain* GetTopNeighbor() const { return mTop.Get(); }
    Terrain* GetRightNeighbor() const { return mRight.Get(); }
    Terrain* GetBottomNeighbor() const { return mBottom.Get(); }

    /// Neighbours inside a copied tree point at the copies.
    void RemapReferences(const CloneContext& context) override;

    /// The running tiles (enabled, object active in a loaded scene), by instance id (creation order).
    static const std::map<std::uint64_t, Terrain*>& GetActiveTerrains();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<TerrainData> mData;
    int mLightmapIndex = -1;
    Vector4 mLightmapScaleOffset = Vector4(1.0f, 1.0f, 0.0f, 0.0f);
    TerrainMaterialType mMaterialType = TerrainMaterialType::BuiltInStandard;
    std::shared_ptr<Material> mMaterialTemplate;
    float mBasemapDistance = 1000.0f;
    std::uint64_t mBasemapVersion = 0;
    Handle<Terrain> mLeft;
    Handle<Terrain> mTop;
    Handle<Terrain> mRight;
    Handle<Terrain> mBottom;
};

} // namespace korveld::engine
