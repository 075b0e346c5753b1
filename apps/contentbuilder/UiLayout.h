#pragma once

#include "engine/math/Vector2.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Theme.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Button;
class Canvas;
class Dropdown;
class EventSystem;
class GameObject;
class Image;
class LayoutElement;
class RectTransform;
class Scene;
class ScrollRect;
class Scrollbar;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
} // namespace korveld::engine

namespace korveld::content
{

/// The parts of a labelled button a page binds.
struct ButtonParts
{
    engine::Button* button = nullptr;
    engine::Image* background = nullptr;
    engine::Text* label = nullptr;
    /// Null without an icon.
    engine::Image* icon = nullptr;
};

struct ToggleParts
{
    engine::Toggle* toggle = nullptr;
    engine::Image* background = nullptr;
    /// What shows while on (check mark, switch fill, tab marker).
    engine::Image* graphic = nullptr;
    engine::Text* label = nullptr;
};

struct TabParts
{
    engine::ToggleGroup* group = nullptr;
    std::vector<ToggleParts> tabs;
};

struct SliderParts
{
    engine::Slider* slider = nullptr;
    engine::Image* fill = nullptr;
    /// Null for bars.
    engine::Image* handle = nullptr;
};

struct FieldParts
{
    engine::InputField* field = nullptr;
    engine::Text* text = nullptr;
    engine::Text* placeholder = nullptr;
};

struct DropdownParts
{
    engine::Dropdown* dropdown = nullptr;
    engine::Text* caption = nullptr;
};

struct ScrollbarParts
{
    engine::Scrollbar* scrollbar = nullptr;
    engine::Image* handle = nullptr;
};

struct ListParts
{
    engine::ScrollRect* scroll = nullptr;
    /// The rows' parent: a column that grows with its rows.
    engine::RectTransform* content = nullptr;
    /// The row template (inactive, inside the content): screens instantiate rows from it.
    engine::GameObject* rowTemplate = nullptr;
    engine::Scrollbar* scrollbar = nullptr;
};

/// How a button looks: the accent colour (main action), the control colour, the danger colour, or no background.
enum class ButtonStyle
{
    Primary,
    Secondary,
    Danger,
    Flat,
};

/// The small layout vocabulary pages and popups are written with: roots, containers (panels, rows, columns,
/// grids), texts and pictures, and the controls in the theme's look, each answering the parts a page binds.
/// Objects go into a scene that is not loaded (the content builder writes it to a scene file afterwards).
///
/// Rows and columns are layout groups: children sized with Size() line up along them; everything else is placed
/// with anchors (Fill, Place). Sizes are canvas units at the reference resolution (1280 x 720).
class UiLayout
{
public:
    static constexpr float REFERENCE_WIDTH = 1280.0f;
    static constexpr float REFERENCE_HEIGHT = 720.0f;

    explicit UiLayout(engine::Theme theme);
    const engine::Theme& GetTheme() const { return mTheme; }

    // ---- Roots ----
    /// A root overlay canvas scaled from the reference resolution, with a raycaster, covering the screen.
    engine::Canvas& Canvas(engine::Scene& scene, const std::string& name, int sortingOrder = 0);
    /// The scene's event system.
    engine::EventSystem& EventSystem(engine::Scene& scene);

    // ---- Geometry ----
    /// A child with a rect transform (centred, 100 x 100).
    static engine::RectTransform& Rect(engine::GameObject& parent, const std::string& name);
    static engine::RectTransform& Rect(engine::RectTransform& parent, const std::string& name);
    /// Fills the parent, `inset` in from every edge.
    static void Fill(engine::RectTransform& rt, float inset = 0.0f);
    /// Anchors, pivot, position and size in one call.
    static void Place(engine::RectTransform& rt, const engine::Vector2& anchorMin, const engine::Vector2& anchorMax,
                      const engine::Vector2& pivot, const engine::Vector2& position, const engine::Vector2& size);
    /// The sizes a row or column gives the element (-1 = no opinion).
    static engine::LayoutElement& Size(engine::RectTransform& rt, float preferredWidth, float preferredHeight,
                                       float flexibleWidth = -1.0f, float flexibleHeight = -1.0f);

    // ---- Containers ----
    /// A rounded panel with a soft shadow; its children go into the returned rectangle.
    engine::RectTransform& Panel(engine::RectTransform& parent, const std::string& name,
                                 const std::string& colorKey = "background.panel");
    /// A horizontal or vertical layout group (spacing < 0 = the theme's control spacing), children stretched
    /// across and sized along by their layout sizes.
    engine::RectTransform& Row(engine::RectTransform& parent, const std::string& name, float spacing = -1.0f,
                               engine::TextAnchor alignment = engine::TextAnchor::MiddleLeft);
    engine::RectTransform& Column(engine::RectTransform& parent, const std::string& name, float spacing = -1.0f,
                                  engine::TextAnchor alignment = engine::TextAnchor::UpperLeft);
    /// Cells of one size, `columns` per row (0 = as many as fit).
    engine::RectTransform& Grid(engine::RectTransform& parent, const std::string& name, const engine::Vector2& cell,
                                const engine::Vector2& spacing, int columns = 0);
    /// Empty space that takes what a row or column leaves over.
    engine::RectTransform& Spacer(engine::RectTransform& parent, float flexible = 1.0f);
    /// Padding of a row, column or grid.
    static void Pad(engine::RectTransform& group, float left, float right, float top, float bottom);

    // ---- Content ----
    /// A text in the theme: `sizeKey` of fontSizes, `colorKey` of colors, `fontKey` of fonts.
    engine::Text& Label(engine::RectTransform& parent, const std::string& name, const std::string& text,
                        const std::string& sizeKey = "body", const std::string& colorKey = "text.primary",
                        engine::TextAnchor alignment = engine::TextAnchor::MiddleLeft,
                        const std::string& fontKey = "regular");
    /// A sprite kept at its aspect in a square of `size`, tinted.
    engine::Image& Icon(engine::RectTransform& parent, const std::string& name, const std::string& sprite,
                        float size, const std::string& colorKey = "text.primary");
    /// A plain or sliced image filling its parent.
    engine::Image& Background(engine::RectTransform& parent, const std::string& name, const std::string& sprite,
                              const std::string& colorKey);

    // ---- Controls ----
    ButtonParts Button(engine::RectTransform& parent, const std::string& name, const std::string& label,
                       ButtonStyle style = ButtonStyle::Primary, const std::string& icon = {});
    /// Tabs in a row: toggles of one group that cannot be switched off, the first on.
    TabParts Tabs(engine::RectTransform& parent, const std::string& name, const std::vector<std::string>& labels);
    ToggleParts Checkbox(engine::RectTransform& parent, const std::string& name, const std::string& label,
                         bool on = false);
    /// An on/off switch with a label.
    ToggleParts Switch(engine::RectTransform& parent, const std::string& name, const std::string& label,
                       bool on = false);
    SliderParts Slider(engine::RectTransform& parent, const std::string& name, float min, float max, float value,
                       bool wholeNumbers = false);
    /// A progress bar: a slider that is not interactable, without handle or transition.
    SliderParts Bar(engine::RectTransform& parent, const std::string& name, float value,
                    const std::string& colorKey = "accent");
    FieldParts Field(engine::RectTransform& parent, const std::string& name, const std::string& placeholder,
                     engine::InputField::ContentType type = engine::InputField::ContentType::Standard,
                     int characterLimit = 0);
    DropdownParts Dropdown(engine::RectTransform& parent, const std::string& name,
                           const std::vector<std::string>& options);
    /// A vertical scrollbar.
    ScrollbarParts Scrollbar(engine::RectTransform& parent, const std::string& name);
    /// A vertical list in a scroll view with a scrollbar; `buildRow` fills the row template (rowHeight high).
    ListParts List(engine::RectTransform& parent, const std::string& name, float rowHeight,
                   const std::function<void(engine::RectTransform& row)>& buildRow);

    /// The theme's transition colours for a control.
    void ApplyTransition(engine::Selectable& selectable) const;

private:
    engine::Theme mTheme;
};

} // namespace korveld::content
