#pragma once

// Layout of the track editor's page: the zoom and validity displays, the view and back buttons, the help line,
// the control-point panel with its width, ice and stamps sub-panels, and the finish panel.

#include "game/menu/editor/CreateTrack.h"

namespace korveld::engine
{
class RectTransform;
}

namespace korveld::content
{

class UiLayout;

/// The editor page under `pages`, written hidden with every member it binds.
menu::CreateTrack& BuildEditorPage(UiLayout& ui, engine::RectTransform& pages);

} // namespace korveld::content
