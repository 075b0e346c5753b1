#pragma once

#include "engine/scene/Handle.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{

class Image;
class SceneArchive;
class Sprite;
class Text;

/// A choice among options shown as a list that opens over everything: clicking or submitting opens it, a click on
/// an item (or Enter on the selected one) chooses it, a click outside or Escape closes it unchanged.
///
/// Built from parts the scene binds: the caption text (and image) showing the chosen option, and the list
/// template (inactive), a scroll view whose content holds one item (a Toggle) with its item text (and image).
/// Opening copies the template to the root canvas at the template's place; items are copies of the item.
class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler
{
public:
    struct OptionData
    {
        std::string text;
        /// Sprite library path of the option's image (empty = none).
        std::string image;
        void Serialize(SceneArchive& archive);
    };

    Dropdown() = default;
    Dropdown(const Dropdown& other);
    KV_COMPONENT_CLONE(Dropdown)
    std::string TypeName() const override { return "Dropdown"; }
    void RemapReferences(const CloneContext& context) override;

    const std::vector<OptionData>& GetOptions() const { return mOptions; }
    /// Replaces the options; the value is clamped into them (without notification) and the caption refreshed.
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    /// Index of the chosen option (0 with no options).
    int GetValue() const { return mValue; }
    /// Clamped to the options; fires onValueChanged when it changed.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    UiEvent<int>& OnValueChanged() { return mOnValueChanged; }
    /// Shows the chosen option in the caption.
    void RefreshShownValue();

    Text* GetCaptionText() const { return mCaptionText.Get(); }
    void SetCaptionText(Text* text);
    Image* GetCaptionImage() const { return mCaptionImage.Get(); }
    void SetCaptionImage(Image* image);
    RectTransform* GetTemplate() const { return mTemplate.Get(); }
    void SetTemplate(RectTransform* rect) { mTemplate = rect; }
    Text* GetItemText() const { return mItemText.Get(); }
    void SetItemText(Text* text);
    Image* GetItemImage() const { return mItemImage.Get(); }
    void SetItemImage(Image* image);

    /// Opens the list (nothing when open already, not interactable, or without a usable template).
    void Show();
    /// Closes the list, keeping the value.
    void Hide();
    bool IsExpanded() const { return mList.IsAlive(); }
    /// The open list (null when closed), for tests.
    GameObject* GetOpenList() const { return mList.Get(); }

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
    void OnCancel(BaseEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiComponentFields;
    void Set(int value, bool notify);
    void OnSelectItem(int index);

    std::vector<OptionData> mOptions;
    int mValue = 0;
    Handle<Text> mCaptionText;
    Handle<Image> mCaptionImage;
    Handle<RectTransform> mTemplate;
    Handle<Text> mItemText;
    Handle<Image> mItemImage;
    Handle<GameObject> mList;
    Handle<GameObject> mBlocker;
    UiEvent<int> mOnValueChanged;
};

} // namespace korveld::engine
