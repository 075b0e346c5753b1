#pragma once

#include "engine/async/Task.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Texture2D;
} // namespace korveld::engine

namespace korveld
{

class IAdController;

/// The advert boards of a race scene: composes each board's pictures into one texture by laying them out in a
/// template and rendering that template to a texture, then puts the texture on the boards' materials as
/// "_LogoTex". The race asks it to update while the course is built and to release at unload.
class AdSceneManager : public engine::Component
{
public:
    KV_COMPONENT_CLONE(AdSceneManager)
    AdSceneManager() = default;

    /// The material texture property that receives the composed picture.
    static constexpr const char* LOGO_TEXTURE = "_LogoTex";

    struct AdCompositeTexture
    {
        std::string Name;
        /// Materials that show the result.
        std::vector<std::shared_ptr<engine::Material>> TargetMaterials;
        /// Template of the layout: an object with an RtCompositeTemplate (scene reference).
        engine::GameObject* CompositeTemplate = nullptr;
    };

    std::vector<AdCompositeTexture> AdCompositeTextures;
    /// Template of the off-screen canvas with its camera: an object with a TextureRenderer (scene reference).
    engine::GameObject* TextureRenderer = nullptr;
    /// Template of one image cell: an object with an RtItemTemplate (scene reference).
    engine::GameObject* ImageItemTemplate = nullptr;
    /// Size of every composed texture, pixels.
    int ResolutionX = 512;
    int ResolutionY = 128;

    /// Composes every board's texture for the course, competition, area and country and puts it on the boards;
    /// with the controller caching generated textures, unchanged composites reuse their texture. Waits for the
    /// controller between composites, so boards change one after the other.
    engine::Task<void> UpdateAdTextures(IAdController* adController, std::string trackId, std::string challengeId,
                                        std::int32_t areaId, std::string countryCode);
    /// Clears "_LogoTex" on every target material of every composite.
    void ReleaseAdTextures();

    /// Textures kept while the controller caches generated ones (one per composite; empty otherwise).
    const std::vector<std::shared_ptr<engine::Texture2D>>& GeneratedTextures() const { return mGeneratedTextures; }
    /// Composites rendered by all updates so far.
    int RenderedComposites() const { return mRendered; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    AdSceneManager(const AdSceneManager& other);

    std::vector<std::shared_ptr<engine::Texture2D>> mGeneratedTextures;
    int mRendered = 0;
};

} // namespace korveld
