/*
 * Composes advert pictures from layout templates and puts them on the scene's materials. For each
 * composite the controller is asked whether its source images changed; if so, or if no cached
 * picture can be used, the layout is built under a temporary canvas, filled with the images and
 * rendered to a texture. Cached pictures are kept by composite index, in the order of
 * AdCompositeTextures. The canvas is shared by the composites of one update and destroyed at its
 * end.
 */
#include "game/world/AdSceneManager.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/model/IAdController.h"
#include "game/model/TextureRenderer.h"
#include "game/world/RtCompositeTemplate.h"

namespace korveld
{

// Only the set-up is copied. The generated pictures and the render count start afresh, so a copy
// renders its own.
AdSceneManager::AdSceneManager(const AdSceneManager& other)
    : engine::Component(other), AdCompositeTextures(other.AdCompositeTextures), TextureRenderer(other.TextureRenderer),
      ImageItemTemplate(other.ImageItemTemplate), ResolutionX(other.ResolutionX), ResolutionY(other.ResolutionY)
{
}

// Text arguments are taken by value because the coroutine still needs them after it suspends. The
// controller is a plain pointer and must stay alive until the task has finished.
engine::Task<void> AdSceneManager::UpdateAdTextures(IAdController* adController, std::string trackId,
                                                    std::string challengeId, std::int32_t areaId,
                                                    std::string countryCode)
{
    if (adController == nullptr)
    {
        engine::Log::Error("AdSceneManager: no advert controller");
        co_return;
    }
    const bool caching = adController->CacheGeneratedTextures();
    // A change in the number of composites drops the whole cache, since its entries are found by
    // index alone.
    if (caching && mGeneratedTextures.size() != AdCompositeTextures.size())
    {
        mGeneratedTextures.assign(AdCompositeTextures.size(), nullptr);
    }
    // Made by the first composite that has to be rendered and reused by the later ones; an update
    // served entirely from the cache makes none.
    engine::Handle<engine::GameObject> canvas;
    korveld::TextureRenderer* renderer = nullptr;
    // Copied: the list is scene data and must not change under the awaits below.
    const std::vector<AdCompositeTexture> composites = AdCompositeTextures;
    for (std::size_t i = 0; i < composites.size(); ++i)
    {
        const AdCompositeTexture& composite = composites[i];
        const RtCompositeTemplate* layout = composite.CompositeTemplate != nullptr
                                                ? composite.CompositeTemplate->GetComponent<RtCompositeTemplate>()
                                                : nullptr;
        if (layout == nullptr)
        {
            engine::Log::Error("AdSceneManager: composite " + composite.Name + " has no layout template");
            continue;
        }
        // Copied, because the ids are used across the awaits and once more for the release after
        // rendering.
        const std::vector<std::int32_t> ids = layout->Ids;
        const bool changed =
            co_await adController->CheckForChangedTextures(ids, trackId, challengeId, areaId, countryCode);
        std::shared_ptr<engine::Texture2D> texture = caching ? mGeneratedTextures[i] : nullptr;
        // With caching on, an unchanged composite is rendered only if it has no picture yet. With
        // caching off it is rendered on each update, whatever the controller answered.
        if (!caching || changed || texture == nullptr)
        {
            co_await adController->PrepareTextures(ids, trackId, challengeId, areaId, countryCode);
            engine::SceneManager* scenes = engine::SceneManager::Current();
            if (!canvas && TextureRenderer != nullptr && scenes != nullptr)
            {
                engine::GameObject* made = scenes->Instantiate(*TextureRenderer);
                made->SetActive(true);
                canvas = made;
            }
            renderer = canvas ? canvas->GetComponent<korveld::TextureRenderer>() : nullptr;
            if (renderer == nullptr || renderer->RenderCanvasRoot == nullptr || scenes == nullptr)
            {
                engine::Log::Error("AdSceneManager: no texture renderer to compose " + composite.Name);
                // Leaves the loop instead of the coroutine, so the clean-up of the canvas below
                // still runs.
                break;
            }
            engine::GameObject* instance =
                scenes->Instantiate(*composite.CompositeTemplate, renderer->RenderCanvasRoot);
            instance->SetActive(true);
            auto* placed = instance->GetComponent<RtCompositeTemplate>();
            // The ids come from the placed copy, which also receives the items, so the template
            // itself stays unfilled.
            for (const std::int32_t id : placed->Ids)
            {
                if (ImageItemTemplate == nullptr)
                {
                    break;
                }
                engine::GameObject* item = scenes->Instantiate(*ImageItemTemplate);
                item->SetActive(true);
                if (auto* cell = item->GetComponent<RtItemTemplate>())
                {
                    engine::Texture2D* source = adController->GetAdSourceImageForSlotId(id);
                    // The controller owns its pictures; the cell shares them without taking them over.
                    cell->SetImage(source != nullptr ? std::shared_ptr<engine::Texture2D>(
                                                           std::shared_ptr<engine::Texture2D>{}, source)
                                                     : nullptr);
                }
                placed->Set(id, item);
            }
            texture = renderer->RenderToTexture(ResolutionX, ResolutionY, true, false, true);
            ++mRendered;
            if (caching)
            {
                mGeneratedTextures[i] = texture;
            }
            // Removed at once, after the picture is taken, so that this layout is gone from the
            // shared canvas before the next composite is rendered.
            engine::DestroyImmediate(instance);
            // Released last: the cells only borrow the controller's images, which must therefore
            // outlive both the render and the layout.
            adController->ReleaseTextureSourceImages(ids);
        }
        // Runs for cached pictures too, so materials cleared by ReleaseAdTextures get their
        // picture back without a new render.
        for (const auto& material : composite.TargetMaterials)
        {
            if (material != nullptr)
            {
                material->SetTexture(LOGO_TEXTURE, texture);
            }
        }
    }
    if (engine::GameObject* made = canvas.Get())
    {
        engine::DestroyImmediate(made);
    }
}

// Takes the pictures off the materials but leaves mGeneratedTextures alone, so those kept by
// caching remain available to the next update.
void AdSceneManager::ReleaseAdTextures()
{
    for (const AdCompositeTexture& composite : AdCompositeTextures)
    {
        for (const auto& material : composite.TargetMaterials)
        {
            if (material != nullptr)
            {
                material->SetTexture(LOGO_TEXTURE, nullptr);
            }
        }
    }
}

void AdSceneManager::RemapReferences(const engine::CloneContext& context)
{
    for (AdCompositeTexture& composite : AdCompositeTextures)
    {
        context.Remap(composite.CompositeTemplate);
    }
    context.Remap(TextureRenderer);
    context.Remap(ImageItemTemplate);
}

} // namespace korveld
