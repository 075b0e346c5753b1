#pragma once

// Pieces the competition, collection and profile screens are laid out with: a full-screen page with a title bar
// and a back button, a popup window over a blocker, and a heading line.

#include "apps/contentbuilder/UiLayout.h"

namespace korveld::content
{

struct PageFrame
{
    engine::RectTransform* root = nullptr;
    /// The area below the title bar.
    engine::RectTransform* body = nullptr;
    engine::Text* title = nullptr;
    engine::Button* back = nullptr;
    /// Right end of the title bar (help buttons and the like go here).
    engine::RectTransform* bar = nullptr;
};

/// A hidden page filling `parent` with a title bar (back button, title, room on the right).
/// `opaque` false leaves the 3D menu scene visible around the panels.
PageFrame ScreenPage(UiLayout& ui, engine::RectTransform& parent, const std::string& name, const std::string& title,
                     bool opaque = true);

struct PopupFrame
{
    engine::RectTransform* root = nullptr;
    engine::RectTransform* window = nullptr;
    /// The window's padded content column.
    engine::RectTransform* column = nullptr;
};

/// A popup: a blocker over the screen and a centred window of `size` that grows in.
PopupFrame ScreenPopup(UiLayout& ui, engine::RectTransform& parent, const std::string& name,
                       const engine::Vector2& size);

/// A text line of fixed height stretched across a column.
engine::Text& TextLine(UiLayout& ui, engine::RectTransform& parent, const std::string& name, const std::string& text,
                       float height, const std::string& size = "body", const std::string& color = "text.primary",
                       engine::TextAnchor alignment = engine::TextAnchor::MiddleLeft);

/// A text line as above whose long texts shrink (down to a readable size) to stay on the one line.
engine::Text& FittedLine(UiLayout& ui, engine::RectTransform& parent, const std::string& name, float height,
                         const std::string& size = "body", const std::string& color = "text.primary");

/// A strip of `height` along the top of `parent`, and the rest of `parent` below a strip of that height.
engine::RectTransform& TopBand(engine::RectTransform& parent, const std::string& name, float height);
engine::RectTransform& BelowBand(engine::RectTransform& parent, const std::string& name, float height);

/// A container for row templates that is never shown.
engine::RectTransform& TemplateShelf(engine::RectTransform& parent);

/// A vertical scroll view filling `parent` whose content column grows with its rows.
engine::RectTransform& ScrollColumn(UiLayout& ui, engine::RectTransform& parent, const std::string& name,
                                    float spacing, engine::ScrollRect** scroll = nullptr);

} // namespace korveld::content
