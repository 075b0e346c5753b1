#pragma once

#include <string>

namespace korveld::engine
{

/// Where clipboard text lives: the system clipboard through the window backend (SDL's), or, without one, a text
/// kept in the process (tests, headless runs).
class IClipboardBackend
{
public:
    virtual ~IClipboardBackend() = default;
    virtual std::string GetText() = 0;
    virtual void SetText(const std::string& text) = 0;
};

/// The clipboard that input fields copy to and paste from (UTF-8 text).
class Clipboard
{
public:
    static std::string GetText();
    static void SetText(const std::string& text);
    /// Installs the backend (not owned; must outlive its use); null returns to the in-process clipboard.
    static void SetBackend(IClipboardBackend* backend);
    static IClipboardBackend* GetBackend();
};

} // namespace korveld::engine
