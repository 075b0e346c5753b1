#pragma once

// Layout of the shop popup: the category switches, the sale banner and the list of shop entries.

namespace korveld::engine
{
class RectTransform;
}

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

class UiLayout;

/// The shop, added to the manager's popups.
void AddShopPopup(UiLayout& ui, engine::RectTransform& popups, MenuManager& manager);

} // namespace korveld::content
