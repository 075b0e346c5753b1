#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

/// The competitions overview, the competition details page and their popups (start race, join code), added
/// hidden to the menu's pages and popups.
void BuildCompetitionScreens(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups,
                             MenuManager& manager);

/// A competition row (box style for featured tiles, list style for list rows) under `parent`, inactive.
engine::GameObject& BuildChallengeRow(UiLayout& ui, engine::RectTransform& parent, bool box);
/// A reward line under `parent`, inactive.
engine::GameObject& BuildRewardRow(UiLayout& ui, engine::RectTransform& parent);

} // namespace korveld::content
