#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/GeometryUtility.h"
#include "engine/scene/Component.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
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

/// One projector of ProjectionTool2: from its position it throws the image of its quad, bounded by its camera's
/// view volume, tinted and faded.
class ProjectionProxy final : public engine::Component
{
public:
    /// The proxy's rays reach this far, metres.
    static constexpr float RAY_LENGTH = 100.0f;

    ProjectionProxy() = default;
    KV_COMPONENT_CLONE(ProjectionProxy)
    std::string TypeName() const override { return "ProjectionProxy"; }
    void RemapReferences(const engine::CloneContext& context) override;

    /// The image quad: a collider and a renderer whose shared material's main texture is the image.
    engine::GameObject* ProjectionQuad = nullptr;
    /// Its view volume bounds the projection.
    engine::Camera* Camera = nullptr;
    float Alpha = 1.0f;
    engine::Color Color = engine::Color::White();
    bool Active = true;

    /// The colour the proxy throws along `direction` (unit length); transparent black where it throws nothing.
    /// The quad's collider and texture and the camera's view volume are taken on first use and kept.
    engine::Color GetPixel(const engine::Vector3& direction);

private:
    bool mCached = false;
    engine::Collider* mQuadCollider = nullptr;
    std::shared_ptr<engine::Texture2D> mQuadTexture;
    std::optional<std::array<engine::Plane, 6>> mPlanes;
};

/// Walks the texels of each listed ground collider's texture and asks every projection proxy of the scene for the
/// colour it throws onto that texel, making a new texture per collider. Run on demand.
class ProjectionTool2 final : public engine::Component
{
public:
    /// Height the downward ground rays start from and their reach, metres.
    static constexpr float RAY_START_HEIGHT = 50000.0f;
    static constexpr float RAY_LENGTH = 100000.0f;

    ProjectionTool2() = default;
    KV_COMPONENT_CLONE(ProjectionTool2)
    std::string TypeName() const override { return "ProjectionTool2"; }
    void RemapReferences(const engine::CloneContext& context) override;

    std::vector<engine::Collider*> GroundColliders;
    /// Entry k, when present, replaces the texture of collider k.
    std::vector<std::shared_ptr<engine::Texture2D>> SourceTextures;
    /// Save each result under OutputFolder as "<collider name>_projected.png".
    bool SaveAfterProjection = false;
    /// Where results are saved (never left).
    std::filesystem::path OutputFolder;

    /// Projects onto every listed collider with all proxies of the scene.
    void Project();
    /// The texture made for `collider` from `texture` (else the collider's target texture); null when there is
    /// neither.
    std::shared_ptr<engine::Texture2D> ProjectOnColliderTexture(engine::Collider& collider,
                                                                std::shared_ptr<engine::Texture2D> texture,
                                                                const std::vector<ProjectionProxy*>& proxies);
    /// Result of collider k of the last Project (null where none was made).
    const std::vector<std::shared_ptr<engine::Texture2D>>& Results() const { return mResults; }

private:
    void SaveResult(const engine::Collider& collider, const engine::Texture2D& texture) const;

    std::vector<std::shared_ptr<engine::Texture2D>> mResults;
};

} // namespace korveld
