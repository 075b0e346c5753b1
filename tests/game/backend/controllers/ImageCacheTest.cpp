// The image cache: names that no address can steer, and pictures that read back as stored.
#include "game/backend/controllers/ImageCache.h"

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace korveld
{
namespace
{

// FileNameFor and SafeExtension are checked together on each address, since the name must end in
// the very extension that SafeExtension picks.
TEST(ImageCacheTest, FileNamesAreTheHashOfTheAddressWithASafeExtension)
{
    // The query is cut off before the extension is looked for, and case is lowered:
    // "B.JPEG?size=2" gives "jpeg". An extension such as "sh", or none in the last segment, gives
    // "img"; in "a.png/.." the "png" belongs to an earlier segment and does not count.
    const std::vector<std::pair<std::string, std::string>> extensions = {
        {"https://x.example/news/one.png", "png"},
        {"https://x.example/a/B.JPEG?size=2", "jpeg"},
        {"https://x.example/pic.png?x=../../etc/passwd", "png"},
        {"https://x.example/../../evil.sh", "img"},
        {"https://x.example/dir/", "img"},
        {"https://x.example/noextension", "img"},
        {"https://x.example/a.png/..", "img"},
    };
    for (const auto& [address, extension] : extensions)
    {
        const std::string name = ImageCache::FileNameFor(address);
        EXPECT_EQ(ImageCache::SafeExtension(address), extension) << address;
        // This has to be an ASSERT, because substr(65) below throws on a name shorter than 65
        // characters. With "png" the length is 64 + 1 + 3 = 68.
        ASSERT_EQ(name.size(), 64u + 1u + extension.size()) << address;
        // Index 64 as the first other character means that exactly 64 lower-case hex digits come
        // before the dot.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 64u) << address;
        EXPECT_EQ(name.substr(65), extension);
    }
    // The known hash of the empty text pins the digest.
    EXPECT_EQ(ImageCache::FileNameFor(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.img");
    // Two addresses with the same last segment no longer share a file.
    EXPECT_NE(ImageCache::FileNameFor("https://a.example/x/logo.png"), ImageCache::FileNameFor("https://b.example/logo.png"));
}

TEST(ImageCacheTest, StoredPicturesReadBackAndOtherBytesAreRefused)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korveld-imagecache-" + std::to_string(::getpid()));
    // Files left by an earlier process with the same id would make the first Contains below true.
    std::filesystem::remove_all(folder);
    ImageCache cache(folder);
    engine::Texture2D picture(3, 2);
    picture.SetPixel(1, 1, engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
    const auto png = picture.EncodeToPNG();
    ASSERT_TRUE(png);
    const std::string address = "https://x.example/news/one.png";
    EXPECT_FALSE(cache.Contains(address));
    EXPECT_FALSE(cache.Load(address));
    ASSERT_TRUE(cache.Store(address, png.Value()));
    EXPECT_TRUE(cache.Contains(address));
    EXPECT_TRUE(std::filesystem::exists(folder / ImageCache::FileNameFor(address)));
    const auto loaded = cache.Load(address);
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(loaded.Value()->GetWidth(), 3);
    EXPECT_EQ(loaded.Value()->GetHeight(), 2);
    EXPECT_FLOAT_EQ(loaded.Value()->GetPixel(1, 1).r, 1.0f);

    // Store takes these bytes without decoding them, so its success says nothing about the
    // content; the refusal comes from Decode, and from Load when it reads the file back.
    const std::vector<std::uint8_t> junk = {'<', 'h', 't', 'm', 'l', '>'};
    EXPECT_FALSE(ImageCache::Decode(junk));
    ASSERT_TRUE(cache.Store("https://x.example/junk.png", junk));
    EXPECT_FALSE(cache.Load("https://x.example/junk.png"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korveld
