// libFuzzer target for the bundle container (zip). A read archive respects the size caps and writes back to an
// archive that reads to the same entries. Seeds: tests/engine/assets/corpus/bundlearchive/.

#include "engine/assets/BundleArchive.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using korveld::engine::BundleArchive;
using korveld::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    auto read = BundleArchive::Read({data, size});
    if (!read)
        return 0;
    std::uint64_t total = 0;
    for (const auto& [name, bytes] : read.Value().Entries())
    {
        Require(bytes.size() <= BundleArchive::MAX_ENTRY_SIZE);
        total += bytes.size();
    }
    Require(total <= BundleArchive::MAX_TOTAL_SIZE);
    Require(read.Value().Entries().size() <= size / BundleArchive::MIN_ENTRY_BYTES);
    auto written = read.Value().Write();
    if (!written)
        return 0; // names the writer refuses (empty, or holding bytes zip cannot carry)
    auto again = BundleArchive::Read(written.Value());
    Require(again && again.Value().Entries() == read.Value().Entries());
    return 0;
}
