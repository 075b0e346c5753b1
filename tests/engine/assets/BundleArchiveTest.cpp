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
