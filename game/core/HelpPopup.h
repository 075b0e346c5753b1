#pragma once

#include "game/core/ConfigData.h"
#include "game/core/HelpDB.h"
#include "game/core/PageFlip.h"
#include "game/core/Popup.h"

#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
} // namespace engine

/// One page of the help viewer: title, main text and an optional picture.
class HelpElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(HelpElement)
    std::string TypeName() const override { return "HelpElement"; }

    engine::Image* ImageBackground = nullptr;
    engine::Image* ImageCustom = nullptr;
    engine::Text* TextTitle = nullptr;
    /// The main text when there is no picture.
    engine::Text* TextMainLarge = nullptr;
    /// The main text beside the picture.
    engine::Text* TextMainImage = nullptr;

    void Setup(int index, engine::Sprite* backgroundImage, engine::Sprite* customImage, const std::string& title,
               const std::string& mainText, bool hasCustomImage);
    int Index() const { return mIndex; }

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
};

/// One page dot of the help viewer.
class DotElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(DotElement)
    std::string TypeName() const override { return "DotElement"; }

    engine::Image* DotImage = nullptr;

    void RemapReferences(const engine::CloneContext& context) override;
};

/// The paged help viewer: a horizontal strip of help pages from the help catalogue (by page id, category or a list
/// of identifiers), page dots, previous and next buttons that wrap around, and the support buttons.
class HelpPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::string categoryId, std::string focus)
            : CategoryId(std::move(categoryId)), Focus(std::move(focus))
        {
        }
        Parameters(std::vector<std::string> ids, std::string focus) : Identifiers(std::move(ids)), Focus(std::move(focus))
        {
        }
        explicit Parameters(ConfigData::EMenuPageId pageId) : PageId(pageId) {}
        std::string CategoryId;
        ConfigData::EMenuPageId PageId = ConfigData::EMenuPageId::None;
        std::vector<std::string> Identifiers;
        std::string Focus;
    };

    /// Seconds of one page flip.
    static constexpr float FLIP_DURATION = PageFlip::DURATION;

    KV_COMPONENT_CLONE(HelpPopup)
    std::string TypeName() const override { return "HelpPopup"; }

    engine::GameObject* HelpElementTemplate = nullptr;
    engine::GameObject* DotElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::ScrollRect* ScrollRect = nullptr;
    engine::RectTransform* DotRoot = nullptr;
    engine::Button* ButtonPrev = nullptr;
    engine::Button* ButtonNext = nullptr;
    engine::Button* ButtonClose = nullptr;
    engine::Button* ButtonForum = nullptr;
    engine::Button* ButtonMail = nullptr;
    engine::Button* ButtonChat = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void Cancel() { Close(nullptr); }
    void OnPrevClick();
    void OnNextClick();
    void FocusItem(int idx);
    void OnSupportForumClick();
    void OnSupportMailClick();
    void OnChatClick();

    int FocusedIndex() const { return mFlip.Focused(); }
    const std::vector<HelpDB::Entry>& Pages() const { return mPages; }
    const std::vector<HelpElement*>& Elements() const { return mElements; }
    const std::vector<DotElement*>& Dots() const { return mDots; }
    /// The strip's target position (0 = first page, 1 = last).
    float TargetPosition() const { return mFlip.Target(); }

    /// The pages of `parameters` from the catalogue (empty without a catalogue).
    static std::vector<HelpDB::Entry> ChoosePages(const HelpDB* catalogue, const Parameters& parameters);
    /// Splits a help text into its title (first line) and main text (every further line followed by "\n").
    static std::pair<std::string, std::string> SplitText(const std::string& text);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    void ReleasePages();

    std::shared_ptr<Parameters> mParameters;
    PageFlip mFlip;
    std::vector<HelpElement*> mElements;
    std::vector<DotElement*> mDots;
    std::vector<HelpDB::Entry> mPages;
    /// Pictures taken from the resource service, given back on close.
    std::vector<std::string> mLoadedImages;
};

} // namespace korveld
