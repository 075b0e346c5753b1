#pragma once

#include "engine/async/Task.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <typeindex>

namespace korveld
{

class MenuManager;
class UiTransitionBase;

/// Base of every dialog and panel shown over the active page. Each popup class exists once in the menu scene and
/// is reused: the menu manager keeps the open ones on its popup stack, opening shows it, closing hides it. Openers
/// hand in a parameters record of the popup's own nested `Parameters` type; closing stores a result record
/// (`Result`) that modal callers read once the popup has started closing.
class Popup : public engine::Component
{
public:
    /// Marker base of the popups' parameter records.
    struct IParameters
    {
        virtual ~IParameters() = default;
    };
    /// Marker base of the popups' result records.
    struct IResult
    {
        virtual ~IResult() = default;
    };
    enum class TransitionState : std::int32_t
    {
        Closed = 0,
        Opening = 1,
        Open = 2,
        Closing = 3,
    };

    /// Escape closes the popup without a result while it has the input focus.
    bool AllowCancel = true;

    /// Show or hide at once (state Open or Closed, the transition snapped to its end); no callback runs.
    virtual void SetVisible(bool visible);
    /// Called once at start-up, followed by SetVisible(false).
    virtual void Setup(MenuManager* menuManager);
    /// Shows the popup and starts its in-transition. Concrete popups read their own Parameters record, fill their
    /// controls and then call the base.
    virtual void Open(std::shared_ptr<IParameters> parameters);
    /// Stores the result, plays the click sound and starts the out-transition.
    virtual void Close(std::shared_ptr<IResult> result = nullptr);
    /// End of the in-transition.
    virtual void OnOpen();
    /// End of the out-transition: off the popup stack and hidden.
    virtual void OnClose();

    std::shared_ptr<IResult> GetResult() const { return mResult; }
    TransitionState GetTransitionState() const { return mTransitionState; }
    bool IsOpening() const { return mTransitionState == TransitionState::Opening; }
    bool IsOpen() const { return mTransitionState == TransitionState::Open; }
    bool IsClosing() const { return mTransitionState == TransitionState::Closing; }
    bool IsOpeningOrOpen() const { return IsOpening() || IsOpen(); }
    /// Whether the popup's object is active.
    bool IsVisible() const;
    /// Snaps the out-transition to its end and finishes closing at once.
    void ForceImmediateClose();

    MenuManager* GetMenuManager() const { return mMenuManager; }
    /// The menu manager's popup operations, for popups that open further popups.
    Popup* OpenPopup(std::type_index popupType, std::shared_ptr<IParameters> parameters = nullptr);
    engine::Task<std::shared_ptr<IResult>> DisplayPopupModal(std::type_index popupType,
                                                               std::shared_ptr<IParameters> parameters = nullptr);

protected:
    /// Escape handling; popups with a per-frame step of their own call it first (or replace it).
    void Update() override;

    MenuManager* mMenuManager = nullptr;
    std::shared_ptr<IResult> mResult;
    TransitionState mTransitionState = TransitionState::Closed;
    UiTransitionBase* mUiTransition = nullptr;
};

} // namespace korveld
