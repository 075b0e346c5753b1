#pragma once

#include "apps/contentbuilder/UiLayout.h"

namespace korveld
{
class MenuManager;
}

namespace korveld::content
{

/// The competitions overview, the competition details page, the competition editor and their popups (start race,
/// join code, competition options), added hidden to the menu's pages and popups.
void BuildCompetitionScreens(UiLayout& ui, engine::RectTransform& pages, engine::RectTransform& popups,
                             MenuManager& manager);

/// A competition row (box style for featured tiles, list style for list rows) under `parent`, inactive.
engine::GameObject& BuildChallengeRow(UiLayout& ui, engine::RectTransform& parent, bool box);
/// An event row of a competition being edited under `shelf`: course, weather, the two date buttons, add-run and
/// delete; the two-course form (`combi`) has the second course and its delete instead of add-run. `courseWidth` is the
/// width of one course button in the two-course form (the one-course form's button spans both and the second delete, so
/// the columns of both forms line up); `dateWidth` that of each date button.
engine::GameObject& BuildChallengeCreationRow(UiLayout& ui, engine::RectTransform& shelf, const std::string& name,
                                              bool combi, float rowHeight, float courseWidth, float dateWidth);
/// A reward line under `parent`, inactive.
engine::GameObject& BuildRewardRow(UiLayout& ui, engine::RectTransform& parent);

} // namespace korveld::content
