#pragma once

#include "engine/math/Random.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class Animation;
class GameObject;
class Mesh;
} // namespace korveld::engine

namespace korveld
{

class ConfigData;
class CrowdArea;

/// Shows a crowd area's spectators: 3D figures under Root3d (each playing random clips of its animation while
/// shown) and one billboard mesh for the whole area on RootBillboards, two crossed quads per spectator cut from the
/// repository's atlas.
class CrowdAreaRenderer : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CrowdAreaRenderer)
    CrowdAreaRenderer() = default;
    ~CrowdAreaRenderer() override;

    /// Parent of the 3D figures, and the object carrying the billboard mesh (scene references).
    engine::GameObject* Root3d = nullptr;
    engine::GameObject* RootBillboards = nullptr;

    /// Release, then the billboard mesh, then the 3D figures (none while 3D spectators are off); the visibility
    /// flags are read back from the roots.
    void Create(CrowdArea& area);
    /// Frees the billboard mesh and destroys the figures.
    void Release();
    /// Activates or deactivates each root when its state changes.
    void SetVisible(bool visible3d, bool visibleBillboard);
    /// Destroys the figures when 3D spectators were switched off (they come back with the next Create).
    void OnQualityChanged();

    bool Is3dVisible() const { return m3dVisible; }
    bool IsBillboardVisible() const { return mBillboardVisible; }
    const std::shared_ptr<engine::Mesh>& BillboardMesh() const { return mMesh; }
    const std::vector<engine::Animation*>& AnimatedCrowd() const { return mAnimatedCrowd; }

    /// The settings of the running game, or null (tools and tests): 3D spectators are then allowed.
    static const ConfigData* GameSettings();
    /// Whether 3D spectators are allowed by the settings (true without settings).
    static bool Crowd3dAllowed(const ConfigData* settings);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    CrowdAreaRenderer(const CrowdAreaRenderer& other);

    void BuildBillboards(const CrowdArea& area);
    void BuildFigures(const CrowdArea& area);

    bool m3dVisible = false;
    bool mBillboardVisible = false;
    std::vector<engine::Animation*> mAnimatedCrowd;
    std::shared_ptr<engine::Mesh> mMesh;
    /// Clip choices of the figures (presentation only).
    engine::Random mRandom{0xC40E};
};

} // namespace korveld
