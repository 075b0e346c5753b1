#pragma once

#include "game/core/PageFlip.h"
#include "game/core/Popup.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class GameObject;
class Image;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

/// One page of the news viewer: title, text beside the item's picture (or across the page without one) and the
/// link button when the item has a link text.
class NewsElement : public engine::Component
{
public:
    using Callback = std::function<void(int index)>;

    KV_COMPONENT_CLONE(NewsElement)
    std::string TypeName() const override { return "NewsElement"; }

    engine::Image* ImageBackground = nullptr;
    engine::Image* ImageCustom = nullptr;
    engine::Text* TextTitle = nullptr;
    engine::Text* TextMainLarge = nullptr;
    engine::Text* TextMainImage = nullptr;
    engine::Button* ButtonUrl = nullptr;

    void Setup(int index, std::shared_ptr<engine::Sprite> backgroundImage, std::shared_ptr<engine::Sprite> customImage,
               const std::string& title, const std::string& mainText, const std::string& urlText,
               bool hasCustomImage, Callback callback);
    /// Each sprite that is there is shown on its image.
    void SetImages(std::shared_ptr<engine::Sprite> backgroundImage, std::shared_ptr<engine::Sprite> customImage);
    void OnClick();
    int Index() const { return mIndex; }

    void Awake() override;
    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
    Callback mCallback;
};

/// The news viewer: one page per item of the news list, scrolled sideways, a dot per page, turning to the next page
/// by itself, and a link per item.
class NewsPopup : public Popup
{
public:
    static constexpr float FLIP_DURATION = PageFlip::DURATION;
    static constexpr float AUTOFLIP_INITIAL_DELAY = 10.0f;
    static constexpr float AUTOFLIP_FOLLOWUP_DELAY = 5.0f;

    struct Parameters : IParameters
    {
        Parameters(std::function<void(int, const std::string&)> callback, int initialItemIdx)
            : Callback(std::move(callback)), InitialItemIdx(initialItemIdx)
        {
        }
        /// Receives the item's index and its content address when its link is followed.
        std::function<void(int, const std::string&)> Callback;
        int InitialItemIdx = 0;
    };
    struct Result : IResult
    {
        Result(int index, std::string url) : Index(index), Url(std::move(url)) {}
        int Index = 0;
        std::string Url;
    };

    KV_COMPONENT_CLONE(NewsPopup)
    std::string TypeName() const override { return "NewsPopup"; }

    engine::GameObject* NewsElementTemplate = nullptr;
    engine::GameObject* DotElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::ScrollRect* ScrollRect = nullptr;
    engine::RectTransform* DotRoot = nullptr;
    engine::Button* ButtonPrev = nullptr;
    engine::Button* ButtonNext = nullptr;
    engine::Button* ButtonClose = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void FocusItem(int idx);
    void OnPrevClick();
    void OnNextClick();
    void OnUrlClick(int idx);
    /// Gives every page its item's picture once it has arrived.
    void ImageUpdate();
    void Cancel();

    int FocusedIndex() const { return mFlip.Focused(); }
    int PageCount() const { return static_cast<int>(mElements.size()); }
    /// The scroll position of `idx` (0 the first page, 1 the last; 0 with a single page).
    float PagePosition(int idx) const;

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    void SetScrollPosition(float position);
    void ClearPages();

    std::shared_ptr<Parameters> mParameters;
    PageFlip mFlip;
    float mAutoForwardTimer = 0.0f;
    std::vector<NewsElement*> mElements;
    std::vector<DotElement*> mDots;
};

/// One entry of the news strip: the item's picture and title; a click opens the viewer at the item.
class NewsTickerItemElement : public engine::Component
{
public:
    using Callback = std::function<void(int index)>;

    KV_COMPONENT_CLONE(NewsTickerItemElement)
    std::string TypeName() const override { return "NewsTickerItemElement"; }

    engine::Image* Image = nullptr;
    engine::Text* Text = nullptr;
    engine::Button* Button = nullptr;

    void Setup(int index, std::shared_ptr<engine::Sprite> image, const std::string& text, Callback callback);
    void OnClick();
    int Index() const { return mIndex; }

    void Awake() override;
    void RemapReferences(const engine::CloneContext& context) override;

private:
    int mIndex = 0;
    Callback mCallback;
};

/// A strip scrolling the news titles endlessly; with two items or more the first comes again at the end so the
/// loop joins without a jump.
class NewsTickerPanelElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(NewsTickerPanelElement)
    std::string TypeName() const override { return "NewsTickerPanelElement"; }

    engine::ScrollRect* ScrollRect = nullptr;
    engine::RectTransform* ScrollContent = nullptr;
    engine::GameObject* ItemTemplate = nullptr;

    void Setup(std::function<void(int)> newsItemOpenCallback);
    void Refresh();
    void OnElementClick(int index);
    int Count() const { return static_cast<int>(mElements.size()); }
    float ScrollSpeed() const { return mScrollSpeed; }
    float ScrollPos() const { return mScrollPos; }

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override;

private:
    float mScrollSpeed = 0.0f;
    float mScrollPos = 0.0f;
    bool mHasList = false;
    std::vector<NewsTickerItemElement*> mElements;
    std::function<void(int)> mNewsItemOpenCallback;
    bool mGotNews = false;
};

/// The sprite of a news item's picture, or null before it arrived.
std::shared_ptr<engine::Sprite> NewsSprite(int index);

} // namespace korveld::menu
