/*
 * Shows the news list twice: as a paged viewer and as a scrolling strip of titles. Both read the
 * items from the StateService and refer to them by index, which is also what a click hands back.
 * The viewer builds its pages and dots from templates in Open, moves through them with PageFlip,
 * driven by clicks and by a timer in Update, and tears them down in Close. Pictures may arrive
 * after the pages exist, so a missing sprite leaves an image as it is and ImageUpdate fills it in
 * later. The strip needs Setup for its callback and then Refresh to build its rows.
 */
#include "game/menu/main/NewsPopup.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IMainScreenController.h"
#include "game/core/ControllerManager.h"
#include "game/core/HelpPopup.h"
#include "game/core/PopupTemplates.h"
#include "game/core/StateService.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"

#include <algorithm>

namespace korveld::menu
{

namespace
{

// The reference leads straight into the shared state, so code that needs an item beyond a call
// that could change the list has to copy it.
const std::vector<NewsBlock>& NewsItems()
{
    return StateService::Get().NewsState.Items;
}

// A null sprite changes nothing, not even whether the image is active, so a picture already on
// show stays.
void ShowSprite(engine::Image* image, std::shared_ptr<engine::Sprite> sprite)
{
    if (image == nullptr || sprite == nullptr)
    {
        return;
    }
    image->SetSprite(std::move(sprite));
    image->GetGameObject()->SetActive(true);
}

} // namespace

// An index outside the list gives null just like a picture that has not arrived, so callers need
// no range check of their own. The test for a negative index must precede the cast to an unsigned
// size.
std::shared_ptr<engine::Sprite> NewsSprite(int index)
{
    const auto& items = NewsItems();
    if (index < 0 || index >= static_cast<int>(items.size()) || items[static_cast<std::size_t>(index)].Image == nullptr)
    {
        return nullptr;
    }
    return engine::Sprite::FromTexture(items[static_cast<std::size_t>(index)].Image, "news");
}

// ---- NewsElement ----

void NewsElement::Awake()
{
    BindClick(ButtonUrl, [this] { OnClick(); });
}

void NewsElement::Setup(int index, std::shared_ptr<engine::Sprite> backgroundImage,
                        std::shared_ptr<engine::Sprite> customImage, const std::string& title,
                        const std::string& mainText, const std::string& urlText, bool hasCustomImage,
                        Callback callback)
{
    mIndex = index;
    mCallback = std::move(callback);
    // Null keeps the template's own sprite; the viewer passes null for the background.
    if (ImageBackground != nullptr && backgroundImage != nullptr)
    {
        ImageBackground->SetSprite(std::move(backgroundImage));
    }
    if (ImageCustom != nullptr && customImage != nullptr)
    {
        ImageCustom->SetSprite(std::move(customImage));
    }
    // The layout follows the flag and not the sprite: an item that names a picture gets the
    // narrower text and the image area even while the picture is still loading. Both branches set
    // all three objects, so the outcome does not depend on what was active before.
    if (hasCustomImage)
    {
        SetText(TextMainImage, mainText);
        SetObjectActive(TextMainLarge != nullptr ? TextMainLarge->GetGameObject() : nullptr, false);
        SetObjectActive(TextMainImage != nullptr ? TextMainImage->GetGameObject() : nullptr, true);
        SetObjectActive(ImageCustom != nullptr ? ImageCustom->GetGameObject() : nullptr, true);
    }
    else
    {
        SetObjectActive(ImageCustom != nullptr ? ImageCustom->GetGameObject() : nullptr, false);
        SetObjectActive(TextMainImage != nullptr ? TextMainImage->GetGameObject() : nullptr, false);
        SetObjectActive(TextMainLarge != nullptr ? TextMainLarge->GetGameObject() : nullptr, true);
        SetText(TextMainLarge, mainText);
    }
    SetText(TextTitle, title);
    if (ButtonUrl != nullptr)
    {
        if (!urlText.empty())
        {
            SetText(FirstTextIn(*ButtonUrl->GetGameObject()), urlText);
        }
        // The button stays hidden without a link text, even if the item has a link address.
        ButtonUrl->GetGameObject()->SetActive(!urlText.empty());
    }
}

void NewsElement::SetImages(std::shared_ptr<engine::Sprite> backgroundImage, std::shared_ptr<engine::Sprite> customImage)
{
    ShowSprite(ImageBackground, std::move(backgroundImage));
    ShowSprite(ImageCustom, std::move(customImage));
}

void NewsElement::OnClick()
{
    // In the viewer this leads to OnUrlClick, which closes the popup and clears this very page, so
    // the call has to stay the last step.
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

void NewsElement::RemapReferences(const engine::CloneContext& context)
{
    // Lists every widget pointer of the class; a new one must be added here for a cloned page to
    // use its own widget.
    context.Remap(ImageBackground);
    context.Remap(ImageCustom);
    context.Remap(TextTitle);
    context.Remap(TextMainLarge);
    context.Remap(TextMainImage);
    context.Remap(ButtonUrl);
}

// ---- NewsPopup ----

void NewsPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    BindClick(ButtonPrev, [this] { OnPrevClick(); });
    BindClick(ButtonNext, [this] { OnNextClick(); });
    BindClick(ButtonClose, [this] { Cancel(); });
}

void NewsPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    // Parameters that are missing or of another type give null, and the viewer then starts at item
    // 0 without a callback.
    mParameters = std::dynamic_pointer_cast<Parameters>(parameters);
    SetScrollPosition(0.0f);
    ClearPages();
    if (auto* controller = ControllerManager::TryGetController<IMainScreenController>())
    {
        // Works whichever comes first. If the pictures are there before the pages are built,
        // ImageUpdate finds no elements and the loop below fetches the sprites itself; if they
        // come later, ImageUpdate hands them to the finished pages.
        StartTask(controller->LoadNewsImages([this] { ImageUpdate(); }));
    }
    const auto& items = NewsItems();
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const NewsBlock& item = items[i];
        if (NewsElementTemplate != nullptr && Content != nullptr)
        {
            engine::GameObject* page = InstantiateFromTemplate(*NewsElementTemplate, *Content);
            if (auto* element = page != nullptr ? page->GetComponent<NewsElement>() : nullptr)
            {
                element->Setup(static_cast<int>(i), nullptr, NewsSprite(static_cast<int>(i)), item.Title, item.Text,
                               item.LinkText, !item.ImageUrl.empty(), [this](int index) { OnUrlClick(index); });
                mElements.push_back(element);
            }
        }
        if (DotElementTemplate != nullptr && DotRoot != nullptr)
        {
            engine::GameObject* dot = InstantiateFromTemplate(*DotElementTemplate, *DotRoot);
            if (auto* element = dot != nullptr ? dot->GetComponent<DotElement>() : nullptr)
            {
                mDots.push_back(element);
            }
        }
    }
    if (Content != nullptr)
    {
        // Each page is exactly as wide as the view, and the page positions need the row's width now, not at the
        // next layout pass.
        const engine::RectTransform* view = ScrollRect != nullptr ? ScrollRect->GetViewport() : nullptr;
        for (NewsElement* element : mElements)
        {
            auto* size = element->GetGameObject()->GetComponent<engine::LayoutElement>();
            // A view without a width yet would squash the pages to nothing, so the template's
            // width is kept in that case.
            if (size != nullptr && view != nullptr && view->GetSize().x > 0.0f)
            {
                size->SetPreferredWidth(view->GetSize().x);
            }
        }
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*Content);
    }
    mFlip.Reset();
    mAutoForwardTimer = AUTOFLIP_INITIAL_DELAY;
    const int initial = mParameters != nullptr ? mParameters->InitialItemIdx : 0;
    // Needs the layout rebuilt above. Setting the position before the focus puts the viewer at the
    // initial page from the start.
    SetScrollPosition(PagePosition(initial));
    FocusItem(initial);
}

float NewsPopup::PagePosition(int idx) const
{
    return PageFlip::PagePosition(idx, PageCount());
}

void NewsPopup::FocusItem(int idx)
{
    // An empty news list leaves no dots, so there is nothing to focus.
    if (mDots.empty())
    {
        return;
    }
    mFlip.Focus(idx, ScrollRect, mDots, PageCount());
    // Each focus made through here, such as a click on previous or next, restarts the long wait,
    // so the viewer does not turn the page right after the player did.
    mAutoForwardTimer = AUTOFLIP_INITIAL_DELAY;
}

void NewsPopup::OnPrevClick()
{
    FocusItem(mFlip.Previous(PageCount()));
}

void NewsPopup::OnNextClick()
{
    FocusItem(mFlip.Next(PageCount()));
}

void NewsPopup::OnUrlClick(int idx)
{
    const auto& items = NewsItems();
    if (idx < 0 || idx >= static_cast<int>(items.size()))
    {
        return;
    }
    // Item and parameters are copied first, so the steps after Close do not depend on the popup's
    // or the list's state. The result carries the link address, while the callback gets the
    // content address.
    const NewsBlock item = items[static_cast<std::size_t>(idx)];
    const std::shared_ptr<Parameters> parameters = mParameters;
    Close(std::make_shared<Result>(idx, item.LinkUrl));
    if (parameters != nullptr && parameters->Callback)
    {
        parameters->Callback(idx, item.ContentUrl);
    }
}

void NewsPopup::ImageUpdate()
{
    // After ClearPages the list is empty, so a late call does nothing.
    for (NewsElement* element : mElements)
    {
        element->SetImages(nullptr, NewsSprite(element->Index()));
    }
}

void NewsPopup::Cancel()
{
    // Keeps a second click from closing a popup that is already on its way out.
    if (IsOpeningOrOpen())
    {
        Close(nullptr);
    }
}

void NewsPopup::ClearPages()
{
    if (Content != nullptr)
    {
        ClearChildren(*Content);
    }
    if (DotRoot != nullptr)
    {
        ClearChildren(*DotRoot);
    }
    // The vectors only borrow the components of the objects cleared above, so they must be emptied
    // together with them.
    mElements.clear();
    mDots.clear();
}

void NewsPopup::Close(std::shared_ptr<IResult> result)
{
    // The order matters: the pages go first because their images hold the news sprites, then the
    // controller unloads the pictures, and only then are unused assets swept, so that the sweep
    // can find what was let go.
    ClearPages();
    if (auto* controller = ControllerManager::TryGetController<IMainScreenController>())
    {
        controller->UnloadNewsImages();
    }
    if (engine::SceneManager* scenes = engine::SceneManager::Current(); scenes != nullptr && scenes->GetScheduler())
    {
        (void)engine::Resources::UnloadUnusedAssets(*scenes->GetScheduler());
    }
    Popup::Close(std::move(result));
}

void NewsPopup::SetScrollPosition(float position)
{
    if (ScrollRect != nullptr)
    {
        ScrollRect->SetHorizontalNormalizedPosition(position);
    }
}

void NewsPopup::Update()
{
    Popup::Update();
    if (!IsOpeningOrOpen())
    {
        return;
    }
    // Unscaled time keeps the pages turning when game time is slowed or stopped.
    const float dt = engine::Time::Current().UnscaledDeltaTime();
    mFlip.Step(dt, ScrollRect, false);
    if (mAutoForwardTimer > 0.0f)
    {
        mAutoForwardTimer -= dt;
        if (mAutoForwardTimer <= 0.0f)
        {
            // Calls the flip directly, because FocusItem would set the 10 second wait again. Left
            // alone, the viewer turns about 10 seconds after opening and then every 5 seconds. The
            // timer is set anew rather than added to, so a frame's overshoot is dropped.
            mFlip.Focus(mFlip.Next(PageCount()), ScrollRect, mDots, PageCount());
            mAutoForwardTimer = AUTOFLIP_FOLLOWUP_DELAY;
        }
    }
}

void NewsPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(NewsElementTemplate);
    context.Remap(DotElementTemplate);
    context.Remap(Content);
    context.Remap(ScrollRect);
    context.Remap(DotRoot);
    context.Remap(ButtonPrev);
    context.Remap(ButtonNext);
    context.Remap(ButtonClose);
}

// ---- NewsTickerItemElement ----

void NewsTickerItemElement::Awake()
{
    BindClick(Button, [this] { OnClick(); });
}

void NewsTickerItemElement::Setup(int index, std::shared_ptr<engine::Sprite> image, const std::string& text,
                                  Callback callback)
{
    // Until the item's picture has arrived the strip keeps the template's news icon.
    if (Image != nullptr && image != nullptr)
    {
        Image->SetSprite(std::move(image));
    }
    SetText(Text, text);
    mIndex = index;
    mCallback = std::move(callback);
}

void NewsTickerItemElement::OnClick()
{
    if (mCallback)
    {
        mCallback(mIndex);
    }
}

void NewsTickerItemElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Image);
    context.Remap(Text);
    context.Remap(Button);
}

// ---- NewsTickerPanelElement ----

void NewsTickerPanelElement::Setup(std::function<void(int)> newsItemOpenCallback)
{
    mNewsItemOpenCallback = std::move(newsItemOpenCallback);
    // Clicks are ignored until Refresh has found news.
    mGotNews = false;
}

void NewsTickerPanelElement::Refresh()
{
    const auto& items = NewsItems();
    const int n = static_cast<int>(items.size());
    mGotNews = n > 0;
    // The extra row repeats the first item: 4 items give 5 rows, 1 item gives 1 and none gives 0.
    const int m = n >= 2 ? n + 1 : n;
    if (ScrollContent == nullptr || ItemTemplate == nullptr)
    {
        return;
    }
    // Rows are rebuilt only when their number changes, so a refresh with as many items keeps the
    // scroll position. The flag forces the first build even if the content already holds the right
    // number of children.
    if (static_cast<int>(LiveChildren(*ScrollContent).size()) != m || !mHasList)
    {
        ClearChildren(*ScrollContent);
        mElements.clear();
        for (int k = 0; k < m; ++k)
        {
            engine::GameObject* row = InstantiateFromTemplate(*ItemTemplate, *ScrollContent);
            if (auto* element = row != nullptr ? row->GetComponent<NewsTickerItemElement>() : nullptr)
            {
                mElements.push_back(element);
            }
        }
        mHasList = true;
        mScrollPos = 0.0f;
    }
    for (std::size_t k = 0; k < mElements.size(); ++k)
    {
        // Wraps the extra row back to the start: with 4 items, row 4 gets index 0. Without items
        // there are no rows, so the division by zero is never reached.
        const int index = static_cast<int>(k) % n;
        mElements[k]->Setup(index, NewsSprite(index), items[static_cast<std::size_t>(index)].Title,
                            [this](int i) { OnElementClick(i); });
    }
    // Gives each item 3 seconds: with 4 items the speed is 1/12 per second, a full round in 12
    // seconds. A single item stands still.
    mScrollSpeed = n >= 2 ? 1.0f / (3.0f * static_cast<float>(n)) : 0.0f;
}

void NewsTickerPanelElement::OnElementClick(int index)
{
    if (mGotNews && mNewsItemOpenCallback)
    {
        mNewsItemOpenCallback(index);
    }
}

void NewsTickerPanelElement::Update()
{
    mScrollPos += mScrollSpeed * engine::Time::Current().DeltaTime();
    if (mScrollPos >= 1.0f)
    {
        // Position 1 shows the repeated first row, which looks like position 0. Subtracting keeps
        // the overshoot, so 1.02 goes on at 0.02 and the motion stays even.
        mScrollPos -= 1.0f;
    }
    if (ScrollRect != nullptr)
    {
        ScrollRect->SetNormalizedPosition(engine::Vector2(mScrollPos, 0.0f));
    }
}

void NewsTickerPanelElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ScrollRect);
    context.Remap(ScrollContent);
    context.Remap(ItemTemplate);
}

} // namespace korveld::menu
