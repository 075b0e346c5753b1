#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Camera;
class Collider;
class GameObject;
class Texture2D;
} // namespace korveld::engine

namespace korveld
{

/// The texture an authoring tool paints for a ground collider: the diffuse texture of a terrain's first layer, the
/// "_MainTex" of the shared material of the mesh renderer beside a mesh collider, none for any other collider.
std::shared_ptr<engine::Texture2D> ProjectionTargetTexture(const engine::Collider* collider);

/// Projects one textured quad, seen from one camera, onto the ground the camera's rays through the quad meet,
/// painting into the ground's own textures (a slide projector for authoring ground markings). Run on demand.
class ProjectionTool final : public engine::Component
{
public:
    /// Rays reach this far, metres.
    static constexpr float RAY_LENGTH = 100000.0f;

    /// One grid cell: corner 1 is grid point (j, i), 2 (j + 1, i), 3 (j, i + 1), 4 (j + 1, i + 1).
    struct Patch
    {
        engine::Color c1, c2, c3, c4;
        engine::RaycastHit hit1, hit2, hit3, hit4;
        float blend1 = 0.0f, blend2 = 0.0f, blend3 = 0.0f, blend4 = 0.0f;
        bool h1 = false, h2 = false, h3 = false, h4 = false;

        bool AllHit() const { return h1 && h2 && h3 && h4; }
        bool SameCollider() const;
        std::shared_ptr<engine::Texture2D> TargetTexture() const;
        bool BlendGreaterZero() const;
    };

    ProjectionTool() = default;
    KV_COMPONENT_CLONE(ProjectionTool)
    std::string TypeName() const override { return "ProjectionTool"; }
    void RemapReferences(const engine::CloneContext& context) override;

    /// A quad (exactly four vertices) whose renderer's shared material holds the source image as "_MainTex".
    engine::GameObject* ProjectionQuad = nullptr;
    /// The projector: its position is the origin of every ray.
    engine::Camera* Camera = nullptr;
    /// Grid points per source pixel along each axis.
    int Supersampling = 1;
    /// Overall opacity of the projection.
    float Alpha = 1.0f;
    /// Where Save writes the touched textures (never left).
    std::filesystem::path OutputFolder;

    /// Projects the quad; the touched target textures are applied. Answers the number of drawn cells.
    int Project();
    /// Paints one cell into `target` between texture coordinates t1..t4 (corner order as in Patch).
    void DrawQuad(engine::Texture2D& target, const engine::Vector2& t1, const engine::Vector2& t2,
                  const engine::Vector2& t3, const engine::Vector2& t4, const Patch& patch) const;
    /// Writes each texture the last projection touched as `<relativePath><n>.png` under OutputFolder; refused (with
    /// a log line) for a path that is absolute or leaves the folder. Answers the number of files written.
    int Save(const std::string& relativePath) const;

    const std::vector<std::shared_ptr<engine::Texture2D>>& TouchedTextures() const { return mTouched; }

private:
    std::vector<std::shared_ptr<engine::Texture2D>> mTouched;
};

} // namespace korveld
