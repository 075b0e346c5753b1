#pragma once

#include "engine/input/Clipboard.h"

namespace korveld::engine
{

/// The system clipboard through SDL (the window must be open).
class SdlClipboard final : public IClipboardBackend
{
public:
    std::string GetText() override;
    void SetText(const std::string& text) override;
};

} // namespace korveld::engine
