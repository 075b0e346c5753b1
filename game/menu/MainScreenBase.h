#pragma once

#include "game/core/MenuPage.h"

#include <typeindex>

namespace korveld::menu
{

/// The hub page after the login. Pages ask for it by this class; the menu scene holds one of its layouts
/// (MainScreenClassic or MainScreenMinimal) and the page lookup finds it under this class.
class MainScreenBase : public MenuPage
{
public:
    std::type_index DirectBaseType() const override { return typeid(MainScreenBase); }
};

} // namespace korveld::menu
