#pragma once

#include "engine/math/Color.h"
#include "game/menu/ScreenHost.h"

namespace korveld::engine
{
class GameObject;
class Image;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

/// A badge showing a number in a circle on a button (unread news, notifications, competitions, shop sales).
class CountCircle
{
public:
    struct Widgets
    {
        engine::GameObject* Object = nullptr;
        engine::Image* Background = nullptr;
        engine::Text* Text = nullptr;
    };

    CountCircle() = default;
    CountCircle(Widgets widgets, const MenuTextColors* colors) : mWidgets(widgets), mColors(colors) {}

    engine::Color ColorInteractable = engine::Color(1.0f, 0.353f, 0.373f, 1.0f);
    engine::Color ColorInactive = engine::Color(0.37f, 0.45f, 0.54f, 1.0f);
    /// The badge hides itself for numbers of 0 and below.
    bool HideWhenZero = true;
    /// The number in the default text colour instead of the bright one.
    bool UseDarkText = false;

    /// Shows `value`; 0 in the warning colour.
    void SetCounter(int value);
    /// The shown text read back (0 when it is not a number).
    int Counter() const;
    void SetInteractable(bool interactable);
    bool Visible() const;
    void SetVisible(bool visible);

private:
    Widgets mWidgets;
    const MenuTextColors* mColors = nullptr;
};

} // namespace korveld::menu
