#pragma once

namespace korveld::engine
{
class Scene;
}

namespace korveld::content
{

class UiLayout;

/// Names of the gallery's objects that the game and the tests reach (tests through the node finder).
namespace gallery
{
inline constexpr const char* SCENE = "UiGallery";
inline constexpr const char* CANVAS = "Gallery";
inline constexpr const char* DRESS_LOGO_IMAGE = "Gallery/Safe Area/Columns/List/Dress Logo Row/Dress Logo";
/// The label that shows malformed UTF-8 once the running gallery puts BAD_BYTES into it.
inline constexpr const char* BAD_BYTES_LABEL = "Gallery/Safe Area/Columns/Text/Bad Bytes";
inline constexpr const char* BAD_BYTES = "Bad bytes \xFF\xC3 show as U+FFFD";
} // namespace gallery

/// The gallery page: every control of the toolkit in its states (normal, on and off, disabled, filled, empty,
/// with placeholder, masked), texts with umlauts, wrapping, best fit, colour tags and bad bytes, images simple,
/// sliced and filled, a ranking list with flags in a scroll view, and a picture for the dress logo. Built into
/// `scene` with the layout vocabulary.
void BuildUiGallery(engine::Scene& scene, UiLayout& ui);

} // namespace korveld::content
