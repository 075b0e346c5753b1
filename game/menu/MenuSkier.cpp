#include "game/menu/MenuSkier.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneArchive.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "game/core/MenuSceneManager.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierSetup.h"

namespace korveld::menu
{

namespace
{
MenuSkier::ModelBuilder& Builder()
{
    static MenuSkier::ModelBuilder builder;
    return builder;
}
} // namespace

void MenuSkier::SetModelBuilder(ModelBuilder builder)
{
    Builder() = std::move(builder);
}

void MenuSkier::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Manager);
    context.Remap(mAppearence);
}

void MenuSkier::Awake()
{
    if (mAppearence == nullptr && Builder())
    {
        mAppearence = Builder()(*GetGameObject());
    }
}

void MenuSkier::Start()
{
    if (Manager != nullptr)
    {
        Manager->Skier = this;
    }
}

void MenuSkier::OnDestroy()
{
    // The manager may already be gone when the whole scene is unloaded.
    if (Manager != nullptr && Manager->Skier == this)
    {
        Manager->Skier = nullptr;
    }
}

void MenuSkier::SetOutfit(PlayerOutfitInstance& outfit)
{
    if (mAppearence != nullptr)
    {
        mAppearence->SetOutfit(outfit);
    }
}

void MenuSkier::UpdateColors(const TrackPlayerSettings& settings)
{
    if (mAppearence != nullptr)
    {
        mAppearence->UpdateColors(settings);
    }
}

void MenuSkier::ReleaseOutfit()
{
    if (mAppearence != nullptr)
    {
        mAppearence->ReleaseOutfit();
    }
}

void MenuSkier::SetActiveSticksAndSki(ESetup setup, bool active)
{
    if (mAppearence == nullptr)
    {
        return;
    }
    SkierSetup* model = setup == ESetup::Male ? mAppearence->Male : mAppearence->ActiveSetup();
    if (model == nullptr)
    {
        return;
    }
    for (engine::GameObject* part : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
    {
        if (part != nullptr)
        {
            part->SetActive(active);
        }
    }
}

void MenuSkier::SetVisible(bool visible)
{
    if (mAppearence != nullptr)
    {
        mAppearence->GetGameObject()->SetActive(visible);
    }
}

void RegisterMenuSkier()
{
    engine::ComponentRegistry::Get().Register<MenuSkier>("MenuSkier", [](MenuSkier& c, engine::SceneArchive& a)
                                                         { a.Ref("Manager", c.Manager); });
}

} // namespace korveld::menu
