/*
 * Routes clipboard calls to the installed backend, or to a string held in the process when there
 * is none. The choice is made on every call, so text set through one backend is not carried over
 * to the next.
 */
#include "engine/input/Clipboard.h"

namespace korveld::engine
{

namespace
{
class MemoryClipboard final : public IClipboardBackend
{
public:
    std::string GetText() override { return mText; }
    void SetText(const std::string& text) override { mText = text; }

private:
    std::string mText;
};

MemoryClipboard& Memory()
{
    static MemoryClipboard clipboard;
    return clipboard;
}

IClipboardBackend*& Installed()
{
    // Returned by reference so that SetBackend can assign through it.
    static IClipboardBackend* backend = nullptr;
    return backend;
}

IClipboardBackend& Active()
{
    IClipboardBackend* backend = Installed();
    return backend != nullptr ? *backend : Memory();
}
} // namespace

std::string Clipboard::GetText()
{
    return Active().GetText();
}

void Clipboard::SetText(const std::string& text)
{
    Active().SetText(text);
}

void Clipboard::SetBackend(IClipboardBackend* backend)
{
    Installed() = backend;
}

IClipboardBackend* Clipboard::GetBackend()
{
    return Installed();
}

} // namespace korveld::engine
