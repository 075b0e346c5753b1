#include "engine/assets/BundleArchive.h"
#include "engine/assets/Hash128.h"

#include <gtest/gtest.h>

using namespace korveld::engine;

namespace
{
BundleArchive SampleArchive()
{
    BundleArchive archive;
    archive.PutText("manifest.json", R"({"name":"test"})");
    archive.PutText("text/bundlelist.txt", "menu_00\n");
    std::vector<uint8_t> blob(70000);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>((i * 7919) >> 3);
    archive.Put("meshes/a.mesh", blob);
    return archive;
}
} // namespace

TEST(BundleArchive, RoundTripKeepsEveryEntry)
{
    BundleArchive archive = SampleArchive();
    auto bytes = archive.Write();
    ASSERT_TRUE(bytes) << bytes.Error();
    auto read = BundleArchive::Read(bytes.Value());
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read.Value().Entries(), archive.Entries());
}

TEST(BundleArchive, WritingIsDeterministic)
{
    auto first = SampleArchive().Write();
    auto second = SampleArchive().Write();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first.Value(), second.Value());
    EXPECT_EQ(Hash128::Of(first.Value()), Hash128::Of(second.Value()));
}

TEST(BundleArchive, DamagedBytesAreRejected)
{
    auto bytes = SampleArchive().Write();
    ASSERT_TRUE(bytes);
    std::vector<uint8_t> truncated(bytes.Value().begin(), bytes.Value().begin() + bytes.Value().size() / 2);
    EXPECT_FALSE(BundleArchive::Read(truncated));

    std::vector<uint8_t> garbage(300, 0x5a);
    EXPECT_FALSE(BundleArchive::Read(garbage));

    // Flip a byte inside the compressed data of the large entry: the CRC check must catch it.
    std::vector<uint8_t> flipped = bytes.Value();
    flipped[flipped.size() / 3] ^= 0xff;
    auto damaged = BundleArchive::Read(flipped);
    if (damaged)
    {
        EXPECT_NE(damaged.Value().Entries(), SampleArchive().Entries());
        ADD_FAILURE() << "a flipped byte went unnoticed";
    }
}

namespace
{
/// Sets the uncompressed size every header of `zip` announces (local headers and the central directory agree, as
/// the reader's consistency check wants) without touching the data.
void AnnounceEntrySize(std::vector<uint8_t>& zip, uint32_t size)
{
    auto put32 = [&zip](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            zip[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    for (size_t i = 0; i + 46 <= zip.size(); ++i)
    {
        if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 3 && zip[i + 3] == 4)
            put32(i + 22, size);
        else if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2)
            put32(i + 24, size);
    }
}
} // namespace

TEST(BundleArchive, AnnouncedSizesAreCappedBeforeAnythingIsInflated)
{
    // A few kilobytes of archive announcing far more than any bundle holds: refused from the announced sizes,
    // with nothing allocated for them. Each entry alone is within the entry limit; together they are not.
    BundleArchive archive;
    for (const char* name : {"a", "b", "c"})
        archive.PutText(name, "tiny");
    auto bytes = archive.Write();
    ASSERT_TRUE(bytes);
    std::vector<uint8_t> zip = bytes.Value();
    AnnounceEntrySize(zip, static_cast<uint32_t>(BundleArchive::MAX_ENTRY_SIZE - 1));
    auto read = BundleArchive::Read(zip);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error(), "archive entries too large: over 512 MiB together");

    std::vector<uint8_t> single = bytes.Value();
    AnnounceEntrySize(single, static_cast<uint32_t>(BundleArchive::MAX_ENTRY_SIZE + 1));
    auto one = BundleArchive::Read(single);
    ASSERT_FALSE(one);
    EXPECT_EQ(one.Error(), "archive entry too large: a (over 256 MiB)");
}
