#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace korveld
{
class MenuManager;
class UiTransitionBase;
namespace engine
{
class Button;
class GameObject;
class Image;
class Slider;
class Text;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// The editor's control-point panel: slides in while a control point is selected and shows its gate, split time,
/// width and ice, with the width, ice and stamps sub-panels. It only shows values and reports slider values; the
/// editor page owns the handlers.
class EditorPanelElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(EditorPanelElement)
    std::string TypeName() const override { return "EditorPanelElement"; }

    enum class EActivePanel : std::int32_t
    {
        None = 0,
        Width = 1,
        Ice = 2,
        Stamps = 3,
    };
    enum class EFlagButtonState : std::int32_t
    {
        Enabled = 0,
        Disabled = 1,
        CannotDisable = 2,
        SlalomInner = 3,
        SlalomBoth = 4,
        SlalomVertical = 5,
    };
    enum class ESplittimeButtonState : std::int32_t
    {
        Enabled = 0,
        Disabled = 1,
        CannotEnable = 2,
    };

    engine::Slider* SliderWidth = nullptr;
    engine::Slider* SliderIce = nullptr;
    engine::Text* TextWidth = nullptr;
    engine::Text* TextIce = nullptr;
    engine::GameObject* FlagEnabled = nullptr;
    engine::GameObject* FlagDisabled = nullptr;
    engine::GameObject* FlagCannotDisable = nullptr;
    engine::GameObject* FlagSlalomInner = nullptr;
    engine::GameObject* FlagSlalomBoth = nullptr;
    engine::GameObject* FlagSlalomVertical = nullptr;
    engine::GameObject* SplittimeEnabled = nullptr;
    engine::GameObject* SplittimeDisabled = nullptr;
    engine::GameObject* SplittimeCannotEnable = nullptr;
    engine::GameObject* PanelWidth = nullptr;
    engine::GameObject* PanelIce = nullptr;
    engine::GameObject* PanelStamps = nullptr;
    UiTransitionBase* Transition = nullptr;
    engine::GameObject* Remove = nullptr;
    /// The panel's buttons (bound by the page).
    engine::Button* ButtonFlags = nullptr;
    engine::Button* ButtonSplittime = nullptr;
    engine::Button* ButtonWidth = nullptr;
    engine::Button* ButtonIce = nullptr;
    engine::Button* ButtonStamps = nullptr;
    engine::Button* ButtonRemove = nullptr;

    void Open();
    void Close();
    /// Snaps to the out end.
    void SetClosed();
    /// At the in end or moving towards it.
    bool IsOpen() const;

    EActivePanel ActivePanel() const { return mActivePanel; }
    void SetActivePanel(EActivePanel panel);
    void SetFlagButtonState(EFlagButtonState state);
    void SetSplittimeButtonState(ESplittimeButtonState state);
    EFlagButtonState FlagButtonState() const { return mFlagState; }
    ESplittimeButtonState SplittimeButtonState() const { return mSplittimeState; }

    /// "Width: {0}m" with one decimal; the slider at the width's place in the discipline's width range.
    void SetWidthMeters(float width);
    /// The slider's place in the discipline's width range, in metres.
    float WidthMeters() const;
    /// "Ice: {0}%"; the slider at the value.
    void SetIce(float ice);
    /// The slider's value within 0..1.
    float Ice() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    EActivePanel mActivePanel = EActivePanel::None;
    EFlagButtonState mFlagState = EFlagButtonState::Enabled;
    ESplittimeButtonState mSplittimeState = ESplittimeButtonState::Enabled;
};

/// The editor's help line: one short instruction for the current step of building a course and a help button.
class TrackEditorInfoElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TrackEditorInfoElement)
    std::string TypeName() const override { return "TrackEditorInfoElement"; }

    enum class EHelpPage : std::int32_t
    {
        None = 0,
        SelectStarthut = 1,
        CreatePoints = 2,
        BuildToFinish = 3,
        Edit = 4,
        SelectFinish = 5,
    };
    static constexpr const char* HELP_CATEGORY = "track_create";

    engine::Text* ShortInfoText = nullptr;
    engine::Button* ButtonHelp = nullptr;

    /// Binds the help button.
    void Setup(MenuManager* menuManager);
    /// None hides the line; a known page shows it with its text.
    void ShowHelp(EHelpPage helpPage);
    EHelpPage SelectedHelpPage() const { return mSelectedHelpPage; }
    /// The help entry of a page ("starthut", "building", ...; empty for None and unknown values).
    static std::string HelpEntry(EHelpPage page);
    /// The untranslated instruction of a page; empty for None and unknown values.
    static std::string ShortText(EHelpPage page);
    /// Opens the editor's help at the current page's entry.
    void OnHelpClick();

    void RemapReferences(const engine::CloneContext& context) override;

private:
    MenuManager* mMenuManager = nullptr;
    EHelpPage mSelectedHelpPage = EHelpPage::None;
};

/// The finish panel: whether the course is complete, with the save, delete, discard and cancel buttons (their
/// handlers belong to the page).
class TrackEditorFinishElement : public engine::Component
{
public:
    KV_COMPONENT_CLONE(TrackEditorFinishElement)
    std::string TypeName() const override { return "TrackEditorFinishElement"; }

    engine::Text* StatusText = nullptr;
    engine::GameObject* IconOk = nullptr;
    engine::GameObject* IconWarning = nullptr;
    engine::Button* ButtonSave = nullptr;
    engine::Button* ButtonDelete = nullptr;
    engine::Button* ButtonDiscard = nullptr;
    engine::Button* ButtonCancel = nullptr;
    UiTransitionBase* PanelTransition = nullptr;
    engine::Image* Background = nullptr;

    void Set(const std::string& status, bool trackOk, bool canSave);
    /// Background on; the panel snaps out and moves in.
    void Open();
    void Close();
    void SetClosed();
    bool IsOpen() const;

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld::menu
