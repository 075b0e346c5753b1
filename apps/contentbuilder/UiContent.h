#pragma once

#include "engine/core/Result.h"

#include <filesystem>

namespace korveld::content
{

/// Builds the interface's built-in resources from `source` (content/ui) into `builtin`:
/// - ui/theme.json, the theme (checked);
/// - fonts/DejaVuSans*.ttf, copied from `fontFolder` (Debian's DejaVu folder by default);
/// - ui/sheets/widgets.png (generated nine-patch shapes and the icons of icons/*.svg) and ui/sheets/flags.png
///   (flags/*.svg), with their index ui/sheets.json;
/// - scenes/UiGallery.json (every control in its states) and scenes/DressLogo.json (the dress logo renderer).
/// The same sources give the same bytes.
engine::Result<void> BuildUiContent(const std::filesystem::path& source, const std::filesystem::path& builtin,
                                    const std::filesystem::path& fontFolder = "/usr/share/fonts/truetype/dejavu");

} // namespace korveld::content
