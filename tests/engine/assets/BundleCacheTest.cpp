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
        mRoot = fs::temp_directory_path() / ("korveld-cache-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    static std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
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
    auto refused = cache.Store(name, other);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.Error().find("does not match"), std::string::npos);
    EXPECT_EQ(cache.Load(name), good);

    EXPECT_FALSE(cache.Store("menu", good)) << "a name without hash cannot be verified";
    EXPECT_FALSE(cache.Store("../evil_" + Hash128::Of(good).ToHex(), good));
}

TEST_F(BundleCacheTest, DamagedCacheFileIsDroppedOnLoad)
{
    BundleCache cache(mRoot);
    auto good = Bytes("bundle bytes");
    std::string name = NameFor("menu", good);
    ASSERT_TRUE(cache.Store(name, good));
    {
        std::ofstream out(mRoot / "menu" / Hash128::Of(good).ToHex(), std::ios::binary | std::ios::trunc);
        out << "tampered";
    }
    LogCapture capture;
    EXPECT_FALSE(cache.Load(name));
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

    EXPECT_TRUE(cache.ClearOtherVersions("menu", Hash128::Of(v2)));
    EXPECT_FALSE(cache.Contains(NameFor("menu", v1)));
    EXPECT_TRUE(cache.Contains(NameFor("menu", v2)));
    EXPECT_TRUE(cache.Contains(NameFor("area", keep)));

    EXPECT_TRUE(cache.ClearAll());
    EXPECT_FALSE(cache.Contains(NameFor("menu", v2)));
    EXPECT_FALSE(cache.Contains(NameFor("area", keep)));
}
