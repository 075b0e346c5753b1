#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korveld::engine
{

/// A text or raw-bytes asset of a bundle or of the built-in resources.
class TextAsset
{
public:
    TextAsset() = default;
    TextAsset(std::string name, std::string text) : mName(std::move(name)), mText(std::move(text)) {}

    const std::string& GetName() const { return mName; }
    /// The content as text (UTF-8, as stored).
    const std::string& GetText() const { return mText; }
    /// The content as bytes.
    std::vector<uint8_t> GetBytes() const { return {mText.begin(), mText.end()}; }

private:
    std::string mName;
    std::string mText;
};

} // namespace korveld::engine
