#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Material;
class Mesh;
class MeshRenderer;
} // namespace korveld::engine

namespace korveld
{

/// One ski's track in the snow: a strip of quads through a ring of points, two vertices each (left and right edge,
/// world positions), drawn with the terrain's light map. The point after the newest one is always hidden, so the
/// newest point is never joined to the oldest.
class TrailRibbon final : public engine::Component
{
public:
    static constexpr int MAX_POINTS = 500;
    static constexpr int MAX_VERTICES = 1000;
    static constexpr int INDICES_PER_QUAD = 6;
    static constexpr int MAX_INDICES = 3000;
    static constexpr float MAX_QUAD_LENGTH = 1.0f;
    static constexpr float MAX_ANGLE_CHANGE = 2.0f;

    TrailRibbon() = default;
    TrailRibbon(const TrailRibbon& other);
    ~TrailRibbon() override;
    KV_COMPONENT_CLONE(TrailRibbon)
    std::string TypeName() const override { return "TrailRibbon"; }

    /// Texture length per metre along the track.
    float UvScale = 0.8f;

    void Setup(std::shared_ptr<engine::Material> material, int lightmapIndex, const engine::Vector4& lightmapScaleOffset);
    void StartRibbon(const engine::Vector3& posLeft, const engine::Vector3& posRight, const engine::Vector3& normal,
                     const engine::Vector2& lightmapUv, bool blendin);
    void StopRibbon(const engine::Vector3& posLeft, const engine::Vector3& posRight, const engine::Vector3& normal,
                    const engine::Vector2& lightmapUv, bool blendout);
    void ProlongRibbon(const engine::Vector3& posLeft, const engine::Vector3& posRight, const engine::Vector3& normal,
                       const engine::Vector2& lightmapUv, float alphaLeft, float alphaRight, float drift);
    void AddPoint(const engine::Vector3& posLeft, const engine::Vector3& posRight, const engine::Vector3& normal,
                  const engine::Vector2& lightmapUv, float l, float alphaLeft, float alphaRight, float drift);
    void UpdatePoint(const engine::Vector3& posLeft, const engine::Vector3& posRight, const engine::Vector3& normal,
                     const engine::Vector2& lightmapUv, float l, float alphaLeft, float alphaRight, float drift);
    void Clear();
    void ClearNextPoint();
    void UpdateMesh();
    float GetPreviousPointDistance(const engine::Vector3& posLeft, const engine::Vector3& posRight) const;
    float GetPreviousPointAngle(const engine::Vector3& posLeft, const engine::Vector3& posRight) const;
    float GetCurrentPointDistance() const;

    bool IsStarted() const { return mIsStarted; }
    int CurrentPoint() const { return mCurrentPointIdx; }
    const std::vector<engine::Vector3>& Vertices() const { return mVertices; }
    const std::vector<engine::Color>& Colors() const { return mColors; }
    const std::vector<engine::Vector2>& Uvs() const { return mUVs; }
    const std::vector<int>& Triangles() const { return mTriangles; }
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mMesh; }

private:
    /// current point + 1 (wrapping), then hides the point after it.
    void Advance();

    std::shared_ptr<engine::Mesh> mMesh;
    engine::MeshRenderer* mRenderer = nullptr;
    std::shared_ptr<engine::Material> mMaterial;
    bool mIsStarted = false;
    std::vector<int> mTriangles;
    std::vector<engine::Vector3> mVertices;
    std::vector<engine::Vector2> mUVs;
    std::vector<engine::Vector2> mLightmapUvs;
    std::vector<engine::Vector3> mNormals;
    std::vector<engine::Color> mColors;
    int mCurrentPointIdx = 0;
    float mUVLength = 0.0f;
    int mTerrainLayer = -1;
};

} // namespace korveld
