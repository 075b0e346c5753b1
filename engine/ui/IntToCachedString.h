#pragma once

#include <string>
#include <vector>

namespace korveld::engine
{

class Text;

/// The strings of 0..max built once, for number texts that change every frame (the race clock) without building
/// strings then. `format` is "" (plain digits) or "Dn" (at least n digits, leading zeros).
class IntToCachedString
{
public:
    IntToCachedString(int max, const std::string& format);

    /// The string of `value` clamped to 0..max.
    const std::string& Get(int value) const;
    /// Sets the text to Get(value) only when it shows something else.
    void UpdateText(Text& text, int value) const;

private:
    std::vector<std::string> mCachedStrings;
};

} // namespace korveld::engine
