/*
 * Builds a row of tiles from the area catalogue and reports the picked area both as the popup's
 * result and through the callback in the parameters. A tile's callback leads to OnAreaClick, which
 * starts the Choose coroutine; that one may show a notice and wait for it before it closes the
 * popup. Open and Close both run RemoveTiles, so tiles and picture references belong to a single
 * opening. mChoosing keeps a second pick out while a notice is up.
 */
#include "game/menu/courses/AreaSelectionPopup.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/render/Sprite.h"
#include "game/backend/api/IPlayerController.h"
#include "game/core/AreaDB.h"
#include "game/core/ControllerManager.h"
#include "game/core/DialogPopup.h"
#include "game/core/MenuManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"
#include "game/menu/courses/AreaElement.h"
#include "game/model/IResourceLoader.h"

namespace korveld::menu
{

using Availability = AreaData::EAvailability;
using Visibility = AreaData::EVisibility;

namespace
{
// Without a player controller nobody counts as a tester, so the restricted areas stay hidden and
// closed.
bool IsTester()
{
    auto* player = ControllerManager::TryGetController<IPlayerController>();
    return player != nullptr && player->IsTester();
}
} // namespace

void AreaSelectionPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    if (CancelButton != nullptr)
    {
        CancelButton->OnClick().AddListener([this] { Cancel(); });
    }
}

void AreaSelectionPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    // Null if the caller passed nothing or another type; the popup still works then, and Choose
    // skips the callback.
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    mChoosing = false;
    // Runs before the new tiles are made, so opening twice without a close neither doubles the row
    // nor keeps the old picture references.
    RemoveTiles();
    AreaDB* areas = StateService::Get().GetAreaDB();
    if (areas == nullptr || AreaElementTemplate == nullptr || Content == nullptr)
    {
        engine::Log::Error("AreaSelectionPopup: no area catalogue or tile template");
        return;
    }
    const bool tester = IsTester();
    IResourceLoader* loader = IResourceLoader::Instance();
    for (const AreaData& area : areas->GetList())
    {
        // Visibility decides whether a tile is made at all, while Availability decides in Choose
        // whether the area may be entered. A visible area can therefore still be refused.
        const bool listed = area.Visibility == Visibility::Release || (area.Visibility == Visibility::Testing && tester);
        if (!listed)
        {
            continue;
        }
        engine::GameObject* tile = InstantiateFromTemplate(*AreaElementTemplate, *Content);
        tile->SetActive(true);
        engine::Sprite* picture = nullptr;
        if (loader != nullptr && !area.ImageName.empty())
        {
            picture = loader->LoadInstanceFromResource<engine::Sprite>(area.ImageName);
            if (picture != nullptr)
            {
                // Noted only after a successful load, so that each entry stands for one reference
                // to give back. Two areas sharing a picture add its name twice.
                mLoadedPictures.push_back(area.ImageName);
            }
        }
        if (auto* element = tile->GetComponent<AreaElement>())
        {
            element->Setup(area.Id, picture, area.Name, area.Availability == Availability::Released, area.CountryCode,
                           [this](int id) { OnAreaClick(id); });
        }
    }
    if (ScrollView != nullptr)
    {
        ScrollView->SetHorizontalNormalizedPosition(0.0f);
    }
}

void AreaSelectionPopup::Close(std::shared_ptr<IResult> result)
{
    Popup::Close(std::move(result));
    RemoveTiles();
}

void AreaSelectionPopup::RemoveTiles()
{
    if (Content != nullptr)
    {
        // The template is passed along because it can be a child of Content itself and is needed
        // again for the next opening.
        ClearChildren(*Content, AreaElementTemplate);
    }
    if (IResourceLoader* loader = IResourceLoader::Instance())
    {
        for (const std::string& picture : mLoadedPictures)
        {
            loader->ReleaseResourceInstance(picture);
        }
    }
    // Emptied so that the next call, such as Open after Close, does not release the same pictures
    // again.
    mLoadedPictures.clear();
}

void AreaSelectionPopup::Cancel()
{
    Close(nullptr);
}

void AreaSelectionPopup::OnAreaClick(int id)
{
    if (IsOpeningOrOpen() && !mChoosing)
    {
        StartTask(Choose(id));
    }
}

// Checks the picked area and either closes with its id or leaves the popup open. An unknown id
// only queues a message, and mChoosing is not touched, so another tile can be picked.
engine::Task<void> AreaSelectionPopup::Choose(int id)
{
    AreaDB* areas = StateService::Get().GetAreaDB();
    const AreaData* area = areas != nullptr ? areas->GetById(id) : nullptr;
    if (area == nullptr)
    {
        if (mMenuManager != nullptr)
        {
            mMenuManager->QueuePopupMessage(TranslationDB::Get(std::string(AREA_UNKNOWN)), false);
        }
        co_return;
    }
    // Set before the first wait, since clicks can arrive while the notice is shown.
    mChoosing = true;
    const Availability availability = area->Availability;
    // Only consulted for areas that are not released. A Testing area needs a tester; an Internal
    // one needs a development build, and there being a tester makes no difference.
    const bool canTest =
        ((availability == Availability::Released || availability == Availability::Testing) && IsTester()) ||
        (engine::Platform::Get().IsDevelopmentBuild() && availability == Availability::Internal);
    if (availability != Availability::Released)
    {
        const char* notice = canTest ? NOT_RELEASED : NOT_AVAILABLE;
        // Waits for the notice to be dismissed, for testers too, before going on.
        co_await DisplayPopupModal(typeid(DialogPopup),
                                   std::make_shared<DialogPopup::Parameters>(TranslationDB::Get(std::string(notice)),
                                                                             TranslationDB::Get(std::string("Ok")),
                                                                             nullptr));
        if (!canTest)
        {
            // The popup stays open after a refusal, so picking has to be possible again.
            mChoosing = false;
            co_return;
        }
        const auto& name = StateService::Get().PlayerState.Name;
        engine::Log::Info("loading unreleased area for " + name.value_or(""));
    }
    mChoosing = false;
    // The local copy keeps the callback alive even if closing or the callback itself opens the
    // popup again and replaces mParameters. The popup is closed first, so the callback runs with
    // it already out of the way.
    std::shared_ptr<Parameters> parameters = mParameters;
    Close(std::make_shared<Result>(id, false));
    if (parameters != nullptr && parameters->Callback)
    {
        parameters->Callback(id);
    }
}

std::vector<int> AreaSelectionPopup::ShownAreaIds() const
{
    std::vector<int> ids;
    if (Content == nullptr)
    {
        return ids;
    }
    engine::Transform* content = Content->GetTransform();
    for (std::size_t i = 0; i < content->ChildCount(); ++i)
    {
        engine::GameObject* child = content->GetChild(i)->GetGameObject();
        // The template is not a shown area, and tiles removed earlier can still be children of
        // Content until their destruction is carried out.
        if (child == AreaElementTemplate || child->IsPendingDestroy())
        {
            continue;
        }
        if (auto* element = child->GetComponent<AreaElement>())
        {
            ids.push_back(element->AreaId());
        }
    }
    return ids;
}

void AreaSelectionPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(AreaElementTemplate);
    context.Remap(Content);
    context.Remap(ScrollView);
    context.Remap(CancelButton);
}

} // namespace korveld::menu
