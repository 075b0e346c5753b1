#pragma once

#include "engine/math/Random.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"
#include "game/world/area/LinePlacement.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
} // namespace korveld::engine

namespace korveld
{

/// A raised snow bank of fixed cross-section along a smooth curve through authored points on the terrain (Scale.x:
/// width of the cross-section and target spacing of the rows, metres; Scale.y: height factor).
class SnowEdgePlacement : public LinePlacement
{
public:
    KV_COMPONENT_CLONE(SnowEdgePlacement)

    /// Cross-section rows: (across, up) pairs from the outer foot (-1) over the top (-0.1) to the edge on the line.
    static constexpr int PROFILE_SIZE = 6;

    std::shared_ptr<engine::Material> Material;

    void ReleaseMeshData() override;

    /// The mesh of the last build, or null.
    const std::shared_ptr<engine::Mesh>& GeneratedMesh() const { return mMesh; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    /// The bank on HighRoot (LowRoot is kept with the scene data, not used by snow edges).
    void BuildMeshes() override;

    std::shared_ptr<engine::Mesh> mMesh;
    /// Presentation only: the bank's height varies from row to row and build to build.
    engine::Random mRandom;
};

} // namespace korveld
