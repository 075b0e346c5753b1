#pragma once

#include "game/menu/ScreenHost.h"

#include <functional>
#include <vector>

namespace korveld::engine
{
class GameObject;
class InputField;
} // namespace korveld::engine

namespace korveld::menu
{

/// The listeners a screen adds to its widgets' events, removed again when the screen goes (screens go before
/// their widgets).
class ListenerSet
{
public:
    ListenerSet() = default;
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;
    ~ListenerSet()
    {
        for (auto& remove : mRemovers)
        {
            remove();
        }
    }
    template <class Event, class Listener> void Add(Event& event, Listener listener)
    {
        auto id = event.AddListener(std::move(listener));
        mRemovers.push_back([&event, id] { event.RemoveListener(id); });
    }

private:
    std::vector<std::function<void()>> mRemovers;
};

/// What the account popups share: one object shown while open, the click sound on closing, and the opener's
/// callback called once with the closing result.
template <class TResult> class MenuPopup
{
public:
    using ClosedCallback = std::function<void(const TResult&)>;

    MenuPopup(engine::GameObject* root, ScreenHost* host) : mRoot(root), mHost(host) {}
    virtual ~MenuPopup() = default;

    bool IsOpen() const { return mOpen; }

protected:
    void Show(ClosedCallback closed)
    {
        mClosed = std::move(closed);
        mOpen = true;
        if (!mHost->ShowPopupFrame(mRoot))
        {
            SetRootActive(true);
        }
    }
    /// Hides the popup and hands the result to the opener.
    void Close(const TResult& result)
    {
        if (!mOpen)
        {
            return;
        }
        mOpen = false;
        if (!mHost->HidePopupFrame(mRoot))
        {
            SetRootActive(false);
            mHost->Play(EMenuSound::Click);
        }
        ClosedCallback closed = std::move(mClosed);
        mClosed = nullptr;
        if (closed)
        {
            closed(result);
        }
    }
    void SetRootActive(bool active);

    engine::GameObject* mRoot = nullptr;
    ScreenHost* mHost = nullptr;
    ListenerSet mListeners;

private:
    bool mOpen = false;
    ClosedCallback mClosed;
};

/// Shows or hides an object (null is ignored).
void SetObjectActive(engine::GameObject* object, bool active);
/// A field's text in the default colour while its content is valid, in the warning colour while not.
void ColourByValidity(engine::InputField* field, bool valid, const MenuTextColors& colors);

template <class TResult> void MenuPopup<TResult>::SetRootActive(bool active)
{
    SetObjectActive(mRoot, active);
}

} // namespace korveld::menu
