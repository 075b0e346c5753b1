// libFuzzer target for the stored tree lists of forests (a count and 33-byte records). A decoded list must encode
// to a blob that decodes to the same records, and never hold more trees than the input had room for. Seeds:
// tests/game/world/corpus/treelist/.

#include "engine/core/Log.h"
#include "game/world/TreePolyArea.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool muted = []
    {
        korveld::engine::Log::SetStderrEnabled(false);
        return true;
    }();
    (void)muted;

    using korveld::TreePolyArea;
    const auto read = TreePolyArea::DecodeTreeList(std::span<const std::uint8_t>(data, size));
    if (read.Trees.size() > size / TreePolyArea::TREE_RECORD_SIZE)
    {
        std::abort();
    }
    const auto blob = TreePolyArea::EncodeTreeList(read.Trees);
    const auto again = TreePolyArea::DecodeTreeList(blob);
    if (!again.Error.empty() || again.Trees.size() != read.Trees.size() ||
        TreePolyArea::EncodeTreeList(again.Trees) != blob)
    {
        std::abort();
    }
    // Whole input lists (no error, nothing after the records) come back byte for byte, flags as 0 or 1.
    if (read.Error.empty() && size >= 4 && blob.size() == size)
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            const bool flagByte = i >= 4 && (i - 4) % TreePolyArea::TREE_RECORD_SIZE == 32;
            if (!flagByte && blob[i] != data[i])
            {
                std::abort();
            }
        }
    }
    return 0;
}
