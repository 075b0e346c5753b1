#pragma once

#include "engine/core/Result.h"
#include "engine/math/Color.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// The interface's look in one file: named colours (the three text colours of the menus, backgrounds, accents),
/// font sizes, fonts, spacing and control sizes. The content builder lays pages out with it; screens read it for
/// colours they set at run time.
///
/// Format (JSON): { "format": 1, "colors": { "text.primary": "#f2f5f8", "accent": "#2f80edff", ... },
///   "fontSizes": { "body": 20, ... }, "fonts": { "regular": "DejaVuSans", ... },
///   "spacing": { "page": 32, ... }, "sizes": { "button.height": 56, ... } }
///
/// A key that is missing logs one line (once per key) and answers the fallback: white, the default font, 0.
class Theme
{
public:
    static constexpr int FORMAT = 1;
    /// The built-in resource the game reads.
    static constexpr const char* RESOURCE = "ui/theme";

    /// The theme of the built-in resources (read on first use; an empty theme, logged, when it is missing or
    /// damaged).
    static Theme& Get();
    /// Replaces the theme Get answers (tests, tools); Reset reads the built-in one again on next use.
    static void Set(Theme theme);
    static void Reset();

    /// Reads a theme; fails for text that is not a theme of this format.
    static Result<Theme> Parse(std::string_view json);

    Color GetColor(const std::string& key) const;
    /// Font size in canvas units.
    int GetFontSize(const std::string& key) const;
    /// Font library name.
    std::string GetFont(const std::string& key) const;
    float GetSpacing(const std::string& key) const;
    float GetSize(const std::string& key) const;
    bool HasColor(const std::string& key) const { return mColors.count(key) != 0; }

    /// Parses "#rrggbb" or "#rrggbbaa"; fails otherwise.
    static Result<Color> ParseColor(std::string_view text);

private:
    float Number(const std::map<std::string, float>& table, const char* kind, const std::string& key) const;
    void Report(const char* kind, const std::string& key) const;

    std::map<std::string, Color> mColors;
    std::map<std::string, float> mFontSizes;
    std::map<std::string, std::string> mFonts;
    std::map<std::string, float> mSpacing;
    std::map<std::string, float> mSizes;
    mutable std::set<std::string> mReported;
};

} // namespace korveld::engine
