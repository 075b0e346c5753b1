/*
 * Turns an open request into a strip of help pages and later takes it down again. Open picks the
 * entries, loads each one's picture and localized text, splits the text into title and body, and
 * builds a page and a dot from the templates; the flip state then moves the strip as clicks and
 * frame updates arrive. The page, dot, entry and picture lists are filled together by Open and
 * emptied together by ReleasePages, which runs before each rebuild and on closing.
 */
#include "game/core/HelpPopup.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/platform/Platform.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/InstallationSettings.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/model/IResourceLoader.h"

namespace korveld
{

namespace
{

// A null button is skipped, so a layout may leave buttons out. Listeners are only added here, so a
// second Setup would bind each button again.
void Bind(engine::Button* button, std::function<void()> action)
{
    if (button != nullptr)
    {
        button->OnClick().AddListener(std::move(action));
    }
}
} // namespace

// The flag alone decides which text field and whether the picture shows; a null sprite just keeps
// the one already set.
void HelpElement::Setup(int index, engine::Sprite* backgroundImage, engine::Sprite* customImage,
                        const std::string& title, const std::string& mainText, bool hasCustomImage)
{
    mIndex = index;
    if (backgroundImage != nullptr && ImageBackground != nullptr)
    {
        ImageBackground->SetSprite(backgroundImage);
    }
    if (customImage != nullptr && ImageCustom != nullptr)
    {
        ImageCustom->SetSprite(customImage);
    }
    if (ImageCustom != nullptr)
    {
        ImageCustom->GetGameObject()->SetActive(hasCustomImage);
    }
    if (TextMainImage != nullptr)
    {
        TextMainImage->GetGameObject()->SetActive(hasCustomImage);
        // The field not in use is emptied as well as hidden, so it keeps no text from the
        // template.
        TextMainImage->SetText(hasCustomImage ? mainText : std::string());
    }
    if (TextMainLarge != nullptr)
    {
        TextMainLarge->GetGameObject()->SetActive(!hasCustomImage);
        TextMainLarge->SetText(hasCustomImage ? std::string() : mainText);
    }
    if (TextTitle != nullptr)
    {
        TextTitle->SetText(title);
    }
}

// A component pointer added to this class needs a line here too; the index is plain data and needs
// none.
void HelpElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ImageBackground);
    context.Remap(ImageCustom);
    context.Remap(TextTitle);
    context.Remap(TextMainLarge);
    context.Remap(TextMainImage);
}

void DotElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(DotImage);
}

// The listeners capture this popup by raw pointer, so they must not be invoked after it is
// destroyed.
void HelpPopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    Bind(ButtonPrev, [this] { OnPrevClick(); });
    Bind(ButtonNext, [this] { OnNextClick(); });
    Bind(ButtonClose, [this] { Cancel(); });
    Bind(ButtonForum, [this] { OnSupportForumClick(); });
    Bind(ButtonMail, [this] { OnSupportMailClick(); });
    Bind(ButtonChat, [this] { OnChatClick(); });
}

// "Wax\nUse blue.\nOr red." gives the title "Wax" and the main text "Use blue.\nOr red.\n". Empty
// text still yields one empty part, so front() is valid and both results are empty.
std::pair<std::string, std::string> HelpPopup::SplitText(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            break;
        }
        // After a final line break start equals the text's size, which substr accepts, giving one
        // last empty line.
        start = end + 1;
    }
    std::string main;
    for (std::size_t i = 1; i < parts.size(); ++i)
    {
        main += parts[i] + "\n";
    }
    return {parts.front(), main};
}

// A page id takes precedence over the category id. If that one lookup finds nothing, the
// identifiers are tried; the category id is not a second attempt. Entries are returned as copies,
// independent of the catalogue.
std::vector<HelpDB::Entry> HelpPopup::ChoosePages(const HelpDB* catalogue, const Parameters& parameters)
{
    if (catalogue == nullptr)
    {
        return {};
    }
    const HelpDB::Category* category = parameters.PageId != ConfigData::EMenuPageId::None
                                           ? catalogue->GetCategory(parameters.PageId)
                                           : catalogue->GetCategory(parameters.CategoryId);
    if (category != nullptr)
    {
        return category->Pages;
    }
    std::vector<HelpDB::Entry> pages;
    for (const std::string& identifier : parameters.Identifiers)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // Empty parts are dropped: for "basics/" the second pass starts at 7, the string's size,
        // finds nothing and ends, leaving just "basics".
        while (start <= identifier.size())
        {
            const std::size_t end = identifier.find('/', start);
            std::string part = identifier.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!part.empty())
            {
                parts.push_back(std::move(part));
            }
            if (end == std::string::npos)
            {
                break;
            }
            start = end + 1;
        }
        if (parts.empty())
        {
            engine::Log::Warning("could not parse help id " + identifier);
            continue;
        }
        // An identifier such as "a/b/c" is skipped without a log entry, as is an unknown category
        // below.
        if (parts.size() > 2)
        {
            continue;
        }
        const HelpDB::Category* named = catalogue->GetCategory(parts[0]);
        if (named == nullptr)
        {
            continue;
        }
        // Pages are added in catalogue order, not in the order of the list, and a repeated
        // identifier adds its pages again.
        for (const HelpDB::Entry& entry : named->Pages)
        {
            // A category, "/" and a list of page names: every page whose name occurs in the list.
            if (parts.size() == 1 || parts[1].find(entry.Name) != std::string::npos)
            {
                pages.push_back(entry);
            }
        }
    }
    return pages;
}

void HelpPopup::Open(std::shared_ptr<IParameters> parameters)
{
    Popup::Open(parameters);
    auto own = std::dynamic_pointer_cast<Parameters>(parameters);
    // Null or foreign parameters are replaced by empty ones, so mParameters can be dereferenced
    // from here on.
    mParameters = own != nullptr ? own : std::make_shared<Parameters>(ConfigData::EMenuPageId::None);
    if (ScrollRect != nullptr)
    {
        ScrollRect->SetHorizontalNormalizedPosition(0.0f);
    }
    // Must come before the lists are refilled: a popup opened twice without closing would
    // otherwise keep the old pages and pictures beside the new.
    ReleasePages();
    mPages = ChoosePages(HelpDB::Get(), *mParameters);

    engine::Log::Info("got focus: '" + mParameters->Focus + "'");
    // Without a match the first page is focused. The loop does not stop at a match, so with
    // duplicate names the last one wins: pages A, B, A and focus A give 2.
    int focused = 0;
    if (!mParameters->Focus.empty())
    {
        for (int i = 0; i < static_cast<int>(mPages.size()); ++i)
        {
            if (mPages[static_cast<std::size_t>(i)].Name == mParameters->Focus)
            {
                engine::Log::Info("focusing page " + std::to_string(i));
                focused = i;
            }
        }
    }
    const bool arrows = mPages.size() > 1;
    if (ButtonPrev != nullptr)
    {
        ButtonPrev->GetGameObject()->SetActive(arrows);
    }
    if (ButtonNext != nullptr)
    {
        ButtonNext->GetGameObject()->SetActive(arrows);
    }

    // Without a translation catalogue the English texts are used, so "help_wax" becomes
    // "help_wax_en".
    const std::string suffix = TranslationDB::Get() != nullptr ? TranslationDB::Get()->GetLocalizedFileSuffix() : "_en";
    IResourceLoader* loader = IResourceLoader::Instance();
    for (int i = 0; i < static_cast<int>(mPages.size()); ++i)
    {
        const HelpDB::Entry& entry = mPages[static_cast<std::size_t>(i)];
        engine::Sprite* picture = nullptr;
        if (!entry.ImageFile.empty() && loader != nullptr)
        {
            picture = loader->LoadInstanceFromResource<engine::Sprite>(entry.ImageFile);
            if (picture != nullptr)
            {
                // Recorded once per successful load, even for a picture used on several pages, so
                // that releases match loads one for one.
                mLoadedImages.push_back(entry.ImageFile);
            }
        }
        const std::string name = entry.TextFile + suffix;
        // Stays empty when the resource is missing; the page is still built, which keeps its index
        // in step with mPages.
        std::string text;
        if (std::shared_ptr<engine::TextAsset> asset = engine::Resources::LoadText(name))
        {
            text = asset->GetText();
            if (text.empty())
            {
                engine::Log::Info("help file " + name + " is empty");
            }
        }
        else
        {
            engine::Log::Warning("help file " + name + " not found");
        }
        const auto [title, main] = SplitText(text);
        if (HelpElementTemplate != nullptr && Content != nullptr)
        {
            engine::GameObject* page = InstantiateFromTemplate(*HelpElementTemplate, *Content);
            if (auto* element = page != nullptr ? page->GetComponent<HelpElement>() : nullptr)
            {
                // A picture that failed to load counts as none, so the page falls back to the
                // large text. The null background leaves the template's in place.
                element->Setup(i, nullptr, picture, title, main, picture != nullptr);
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
    mFlip.Reset(focused);
    // Comes after the loop because it passes on the finished element count and dots.
    FocusItem(focused);
}

void HelpPopup::FocusItem(int idx)
{
    mFlip.Focus(idx, ScrollRect, mDots, static_cast<int>(mElements.size()));
}

void HelpPopup::OnPrevClick()
{
    // The page count is taken from the dots, whereas FocusItem uses the elements; they agree when
    // both templates produce an item for each entry.
    FocusItem(mFlip.Previous(static_cast<int>(mDots.size())));
}

void HelpPopup::OnNextClick()
{
    FocusItem(mFlip.Next(static_cast<int>(mDots.size())));
}

void HelpPopup::Update()
{
    Popup::Update();
    // Unscaled time keeps the flip moving while game time is slowed or paused.
    mFlip.Step(engine::Time::Current().UnscaledDeltaTime(), ScrollRect, true);
}

// The raw pointers are dropped before the objects behind them are cleared, and pictures are given
// back only after the pages showing them. With the lists empty afterwards, a second call releases
// no picture twice.
void HelpPopup::ReleasePages()
{
    mElements.clear();
    mDots.clear();
    if (Content != nullptr)
    {
        ClearChildren(*Content, HelpElementTemplate);
    }
    if (DotRoot != nullptr)
    {
        ClearChildren(*DotRoot, DotElementTemplate);
    }
    if (IResourceLoader* loader = IResourceLoader::Instance())
    {
        for (const std::string& image : mLoadedImages)
        {
            loader->ReleaseResourceInstance(image);
        }
    }
    mLoadedImages.clear();
    mPages.clear();
}

void HelpPopup::Close(std::shared_ptr<IResult> result)
{
    // Runs before the base class closes the popup; a later Open builds everything anew.
    ReleasePages();
    Popup::Close(std::move(result));
}

void HelpPopup::OnSupportForumClick()
{
    (void)engine::Platform::Get().OpenUrl(InstallationSettings::Current().ForumUrl);
}

// The mailto scheme makes the system open a mail program instead of a web page.
void HelpPopup::OnSupportMailClick()
{
    (void)engine::Platform::Get().OpenUrl("mailto:" + InstallationSettings::Current().SupportAddress);
}

void HelpPopup::OnChatClick()
{
    (void)engine::Platform::Get().OpenUrl(InstallationSettings::Current().DiscordUrl);
}

// The element and dot lists are left out because Open builds them for each popup.
void HelpPopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(HelpElementTemplate);
    context.Remap(DotElementTemplate);
    context.Remap(Content);
    context.Remap(ScrollRect);
    context.Remap(DotRoot);
    context.Remap(ButtonPrev);
    context.Remap(ButtonNext);
    context.Remap(ButtonClose);
    context.Remap(ButtonForum);
    context.Remap(ButtonMail);
    context.Remap(ButtonChat);
}

} // namespace korveld
