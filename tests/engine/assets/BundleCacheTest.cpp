/*
 * Exercises the on-disk bundle cache along with the content hash and the name parser that its file
 * names rest on. The cache tests each work in a temporary folder of their own and store bytes
 * under a name that ends in the hash of those bytes. Several then change the folder directly, with
 * overwritten files, links and half-written temporaries, and check what the cache reports, removes
 * and leaves alone.
 */
#include "engine/assets/BundleCache.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace korveld::engine;
namespace fs = std::filesystem;

namespace
{
class BundleCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the test name does
        // the same for tests within one program.
        mRoot = fs::temp_directory_path() / ("korveld-cache-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run with the same process id may have left files behind. Removing a path that
        // does not exist is no error, and the folder is not created here, so each test starts
        // without one.
        fs::remove_all(mRoot);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    static std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
    // The hash is taken from the bytes passed in, so storing any other bytes under the result must
    // fail.
    static std::string NameFor(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        return name + "_" + Hash128::Of(bytes).ToHex();
    }

    fs::path mRoot;
};
} // namespace

TEST(Hash128Test, HexParsing)
{
    auto hash = Hash128::FromHex("0123abcd");
    ASSERT_TRUE(hash);
    // Eight digits fill the low end of the hash: 24 zeros and the 8 given make the 32 digits of
    // 128 bits.
    EXPECT_EQ(hash->ToHex(), "000000000000000000000000" "0123abcd");
    EXPECT_FALSE(Hash128::FromHex("xyz"));
    EXPECT_FALSE(Hash128::FromHex(std::string(33, 'a')));
    EXPECT_TRUE(Hash128::FromHex("")->IsZero());
    // The first 16 bytes of SHA-256("abc").
    std::string abc = "abc";
    EXPECT_EQ(Hash128::Of(std::vector<uint8_t>(abc.begin(), abc.end())).ToHex(), "ba7816bf8f01cfea414140de5dae2223");
}

TEST(BundleFileNameTest, SplitsAtTheLastUnderscore)
{
    // The two earlier underscores stay in the name; only the text after the last one is read as
    // the hash.
    auto parts = BundleFileName::Parse("area_x_core_0123abcd");
    EXPECT_EQ(parts.name, "area_x_core");
    EXPECT_TRUE(parts.hasHash);
    EXPECT_EQ(parts.hash, *Hash128::FromHex("0123abcd"));

    auto plain = BundleFileName::Parse("menu");
    EXPECT_EQ(plain.name, "menu");
    EXPECT_FALSE(plain.hasHash);
    EXPECT_TRUE(plain.hash.IsZero());
}

TEST_F(BundleCacheTest, StoresOnlyBytesMatchingTheirHash)
{
    BundleCache cache(mRoot);
    auto good = Bytes("bundle bytes");
    std::string name = NameFor("menu", good);
    ASSERT_TRUE(cache.Store(name, good));
    EXPECT_TRUE(cache.Contains(name));
    EXPECT_EQ(cache.Load(name), good);

    auto other = Bytes("substituted bytes");
    // Same name, other bytes: the refusal must also leave the copy stored before in place, which
    // the Load below checks.
    auto refused = cache.Store(name, other);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.Error().find("does not match"), std::string::npos);
    EXPECT_EQ(cache.Load(name), good);

    EXPECT_FALSE(cache.Store("menu", good)) << "a name without hash cannot be verified";
    // The hash does match the bytes here, so only the path in the name part can be the reason for
    // the refusal.
    EXPECT_FALSE(cache.Store("../evil_" + Hash128::Of(good).ToHex(), good));
}

TEST_F(BundleCacheTest, DamagedCacheFileIsDroppedOnLoad)
{
    BundleCache cache(mRoot);
    auto good = Bytes("bundle bytes");
    std::string name = NameFor("menu", good);
    ASSERT_TRUE(cache.Store(name, good));
    {
        // A bundle lies at root/name/hash, with no extension. The inner block closes the stream,
        // so the new content is on disk before Load reads it.
        std::ofstream out(mRoot / "menu" / Hash128::Of(good).ToHex(), std::ios::binary | std::ios::trunc);
        out << "tampered";
    }
    LogCapture capture;
    EXPECT_FALSE(cache.Load(name));
    // Load deletes the file that failed its hash, so the cache no longer offers it.
    EXPECT_FALSE(cache.Contains(name));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "damaged cached bundle"));
}

TEST_F(BundleCacheTest, ClearsOtherVersionsAndEverything)
{
    BundleCache cache(mRoot);
    auto v1 = Bytes("version one");
    auto v2 = Bytes("version two");
    auto keep = Bytes("other bundle");
    ASSERT_TRUE(cache.Store(NameFor("menu", v1), v1));
    ASSERT_TRUE(cache.Store(NameFor("menu", v2), v2));
    ASSERT_TRUE(cache.Store(NameFor("area", keep), keep));

    // The hash passed is the one to keep. The "area" bundle has another hash too, but belongs to
    // another name and must stay.
    EXPECT_TRUE(cache.ClearOtherVersions("menu", Hash128::Of(v2)));
    EXPECT_FALSE(cache.Contains(NameFor("menu", v1)));
    EXPECT_TRUE(cache.Contains(NameFor("menu", v2)));
    EXPECT_TRUE(cache.Contains(NameFor("area", keep)));

    EXPECT_TRUE(cache.ClearAll());
    EXPECT_FALSE(cache.Contains(NameFor("menu", v2)));
    EXPECT_FALSE(cache.Contains(NameFor("area", keep)));
}

TEST_F(BundleCacheTest, CleanUpNeverFollowsLinksOutOfTheCache)
{
    // A folder outside the cache with the player's files, and links to it from inside the cache.
    const fs::path outside = mRoot.string() + "-documents";
    // This folder lies beside mRoot, not in it, so TearDown does not reach it and the test clears
    // it itself, here and at its end.
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "letter.txt") << "keep me";
    std::ofstream(outside / ("00000000000000000000000000000000")) << "named like a bundle";

    BundleCache cache(mRoot);
    auto bytes = Bytes("version two");
    ASSERT_TRUE(cache.Store(NameFor("area", bytes), bytes));
    fs::create_directories(mRoot);
    fs::create_directory_symlink(outside, mRoot / "menu");           // in place of a bundle's folder
    fs::create_directory_symlink(outside, mRoot / "area" / "stale"); // inside a bundle's folder
    fs::create_symlink(outside / "letter.txt", mRoot / "area" / "old");

    LogCapture capture;
    // These 32 zeros are also the name of a file in the outside folder, so a lookup that followed
    // the "menu" link would find it.
    const std::string linked = "menu_" + std::string(32, '0');
    EXPECT_FALSE(cache.Contains(linked));
    EXPECT_FALSE(cache.Load(linked)) << "nothing is read through the link";
    EXPECT_FALSE(cache.Store(NameFor("menu", bytes), bytes)) << "nothing is written through the link";
    EXPECT_TRUE(cache.ClearOtherVersions("menu", Hash128::Of(bytes)));
    EXPECT_TRUE(cache.ClearOtherVersions("area", Hash128::Of(bytes)));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, (mRoot / "menu").string() + " is not a folder; removed"));

    // symlink_status looks at the link itself, so a link that is still there is seen whatever its
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot / "menu")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot / "area" / "stale")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot / "area" / "old")));
    EXPECT_TRUE(cache.Contains(NameFor("area", bytes)));
    EXPECT_TRUE(fs::exists(outside / "letter.txt"));
    EXPECT_TRUE(fs::exists(outside / "00000000000000000000000000000000"));

    // A new link gives ClearAll one to meet as well: the link must go, its target's content must
    // not.
    fs::create_directory_symlink(outside, mRoot / "area" / "again");
    EXPECT_TRUE(cache.ClearAll());
    EXPECT_TRUE(fs::exists(outside / "letter.txt"));
    fs::remove_all(outside);
}

TEST_F(BundleCacheTest, CleanUpRemovesInterruptedStoresButNotOnesInProgress)
{
    BundleCache cache(mRoot);
    auto bytes = Bytes("bundle bytes");
    const std::string hex = Hash128::Of(bytes).ToHex();
    ASSERT_TRUE(cache.Store(NameFor("menu", bytes), bytes));
    // No process has an id this large, so the writer of the first is gone; the second is this process's own.
    const fs::path interrupted = mRoot / "menu" / (hex + ".tmp-999999999-3");
    // A temporary is named after the bundle's hash, the writer's process id and a number. This
    // process is running, so the file counts as in progress though nobody writes to it.
    const fs::path inProgress = mRoot / "menu" / (hex + ".tmp-" + std::to_string(::getpid()) + "-0");
    std::ofstream(interrupted) << "half";
    std::ofstream(inProgress) << "half";
    // Both temporaries start with the very hash that is kept, so the process id alone decides
    // which of them goes.
    EXPECT_TRUE(cache.ClearOtherVersions("menu", Hash128::Of(bytes)));
    EXPECT_FALSE(fs::exists(interrupted));
    EXPECT_TRUE(fs::exists(inProgress));
    EXPECT_TRUE(cache.Contains(NameFor("menu", bytes)));
}
