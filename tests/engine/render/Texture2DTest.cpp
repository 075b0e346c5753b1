/*
 * Tests textures on the CPU side: sampling and wrap modes, what each format can store, PNG
 * encoding and decoding, refusal of bad image data, upload, readback from a render target and size
 * limits. Tests that upload or render build a RenderFixture first, so the work goes to a null
 * backend that can be queried without a graphics device. Where an error message is part of the
 * contract, a LogCapture or the returned Result is checked beside the pixels.
 */
#include "engine/render/Texture2D.h"

#include "RenderTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"

#include <gtest/gtest.h>
// Declarations only: the implementation lives in the render library.
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace korveld::engine
{
namespace
{

constexpr float EPS = 1e-4f;

// Compares channel by channel within a tolerance, so a failure names the channel that is off.
void ExpectColorNear(const Color& actual, const Color& expected, float eps = EPS)
{
    EXPECT_NEAR(actual.r, expected.r, eps);
    EXPECT_NEAR(actual.g, expected.g, eps);
    EXPECT_NEAR(actual.b, expected.b, eps);
    EXPECT_NEAR(actual.a, expected.a, eps);
}

/// 2 x 2 float texture: bottom row black, white; top row red, blue.
std::unique_ptr<Texture2D> MakeCheckerboard(TextureWrapMode wrap)
{
    auto texture = std::make_unique<Texture2D>(2, 2, TextureFormat::RGBAFloat, false);
    texture->SetPixel(0, 0, Color(0, 0, 0, 1));
    texture->SetPixel(1, 0, Color(1, 1, 1, 1));
    texture->SetPixel(0, 1, Color(1, 0, 0, 1));
    texture->SetPixel(1, 1, Color(0, 0, 1, 1));
    texture->SetWrapMode(wrap);
    return texture;
}

struct BilinearCase
{
    const char* what;
    TextureWrapMode wrap;
    float u;
    float v;
    Color expected;
};

TEST(Texture2DTest, BilinearSamplesBlendTexelCentresAndFollowTheWrapMode)
{
    // Texel centres of a 2-wide texture lie at 0.25 and 0.75. At (0.5, 0.5) the four texels weigh
    // a quarter each: red (0 + 1 + 1 + 0) / 4 = 0.5, green (0 + 1 + 0 + 0) / 4 = 0.25, blue (0 + 1
    // + 0 + 1) / 4 = 0.5. Under Repeat, u = 0 lies halfway between the left column and the wrapped
    // right one, which mixes black and white to grey.
    const BilinearCase cases[] = {
        {"texel centre", TextureWrapMode::Clamp, 0.25f, 0.25f, Color(0, 0, 0, 1)},
        {"between the bottom two", TextureWrapMode::Clamp, 0.5f, 0.25f, Color(0.5f, 0.5f, 0.5f, 1)},
        {"middle of all four", TextureWrapMode::Clamp, 0.5f, 0.5f, Color(0.5f, 0.25f, 0.5f, 1)},
        {"left edge clamps to the edge texel", TextureWrapMode::Clamp, 0.0f, 0.25f, Color(0, 0, 0, 1)},
        {"left edge repeats from the right column", TextureWrapMode::Repeat, 0.0f, 0.25f, Color(0.5f, 0.5f, 0.5f, 1)},
        {"beyond 1 repeats", TextureWrapMode::Repeat, 1.25f, 1.25f, Color(0, 0, 0, 1)},
        {"beyond 1 clamps", TextureWrapMode::Clamp, 1.5f, 1.5f, Color(0, 0, 1, 1)},
    };
    for (const BilinearCase& c : cases)
    {
        // Names the row of the table in a failure, as the checks themselves sit in a shared
        // helper.
        SCOPED_TRACE(c.what);
        const auto texture = MakeCheckerboard(c.wrap);
        ExpectColorNear(texture->GetPixelBilinear(c.u, c.v), c.expected);
    }
}

TEST(Texture2DTest, PixelReadsOutsideTheTextureFollowTheWrapMode)
{
    Texture2D texture(3, 1, TextureFormat::RGBA32, false);
    texture.SetPixel(0, 0, Color::Red());
    texture.SetPixel(1, 0, Color::Green());
    texture.SetPixel(2, 0, Color::Blue());
    // Mirror reads the edge texel twice when it folds back: -1 gives 0 (red), 3 gives 2 (blue) and
    // 4 gives 1 (green). Repeat takes -1 to 2 and 3 to 0, while Clamp stops at 0 and 2.
    const struct
    {
        TextureWrapMode wrap;
        int x;
        Color expected;
    } cases[] = {
        {TextureWrapMode::Repeat, -1, Color::Blue()}, {TextureWrapMode::Repeat, 3, Color::Red()},
        {TextureWrapMode::Clamp, -1, Color::Red()},   {TextureWrapMode::Clamp, 7, Color::Blue()},
        {TextureWrapMode::Mirror, -1, Color::Red()},  {TextureWrapMode::Mirror, 3, Color::Blue()},
        {TextureWrapMode::Mirror, 4, Color::Green()},
    };
    for (const auto& c : cases)
    {
        texture.SetWrapMode(c.wrap);
        EXPECT_EQ(texture.GetPixel(c.x, 0), c.expected) << "x = " << c.x;
    }
}

TEST(Texture2DTest, FormatsStoreWhatTheyCanHold)
{
    Texture2D rgba(1, 1, TextureFormat::RGBA32);
    rgba.SetPixel(0, 0, Color(2.0f, -1.0f, 0.5f, 0.25f));
    // Eight-bit channels are clamped to 0..1 and rounded to the nearest step: 0.5 * 255 = 127.5
    // becomes 128, and 0.25 * 255 = 63.75 becomes 64.
    ExpectColorNear(rgba.GetPixel(0, 0), Color(1.0f, 0.0f, 128.0f / 255.0f, 64.0f / 255.0f));

    Texture2D rgb(1, 1, TextureFormat::RGB24);
    rgb.SetPixel(0, 0, Color(0, 0, 0, 0));
    // RGB24 has no room for alpha, so the 0 written above reads back as opaque.
    EXPECT_EQ(rgb.GetPixel(0, 0).a, 1.0f);

    Texture2D floats(1, 1, TextureFormat::RGBAFloat);
    floats.SetPixel(0, 0, Color(2.5f, -1.0f, 0.123f, 0.5f));
    // Float storage keeps values above 1 and below 0 unclamped.
    EXPECT_EQ(floats.GetPixel(0, 0), Color(2.5f, -1.0f, 0.123f, 0.5f));
}

TEST(Texture2DTest, PngRoundTripThroughAFileKeepsPixelsAndOrientation)
{
    Texture2D texture(3, 2, TextureFormat::RGBA32, false);
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 3; ++x)
        {
            // Red tells the column and green the row, and alpha varies as well, so a flipped
            // image, a swapped channel or a lost alpha would show up in the comparison at the end.
            texture.SetPixel(x, y,
                             Color32(static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(100 * y), 7,
                                     static_cast<std::uint8_t>(255 - 10 * x))
                                 .ToColor());
        }
    }
    auto png = texture.EncodeToPNG();
    ASSERT_TRUE(png) << png.Error();

    const auto path = std::filesystem::temp_directory_path() /
                      ("korveld_texture_" + std::to_string(texture.GetInstanceId()) + ".png");
    {
        // The stream has its own scope so that it is flushed and closed before the file is read
        // back. Binary mode keeps line-end translation from altering the bytes on platforms that
        // do it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal, because some platforms refuse to delete an open file.
    in.close();
    std::filesystem::remove(path);

    // The file's first row is the texture's top row (y = 1).
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* raw = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // raw[1] is the green channel of the first decoded pixel. Green was written as 100 * y, so 100
    // proves that row y = 1 comes first in the file.
    EXPECT_EQ(raw[1], 100);
    stbi_image_free(raw);

    // Starts at another size, so the 3 x 2 checked below can only come from the image.
    Texture2D loaded(1, 1);
    ASSERT_TRUE(loaded.LoadImage(bytes));
    ASSERT_EQ(loaded.GetWidth(), 3);
    ASSERT_EQ(loaded.GetHeight(), 2);
    EXPECT_EQ(loaded.GetPixels32(), texture.GetPixels32());
}

TEST(Texture2DTest, UndecodableOrOversizedImagesAreRefusedAndLeaveTheTextureAsItWas)
{
    test::RenderFixture fixture;
    Texture2D texture(4, 4);
    texture.Fill(Color::Red());

    // A PNG header that claims 20000 x 20000 pixels: refused before any pixel memory is taken.
    const std::vector<std::uint8_t> huge = {0x89, 'P',  'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0,
                                            13,   'I',  'H', 'D', 'R',  0,    0,    0x4E, 0x20, 0, 0,
                                            0x4E, 0x20, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    const std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> empty;
    // 18 bytes that pass for a TGA header of 3855 x 3855 grey pixels, and a JPEG start: only PNG is read.
    const std::vector<std::uint8_t> tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0f, 0x0f, 0x0f, 0x0f, 8, 0};
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1};
    // One texture goes through all five inputs, so each refusal must leave both size and pixels
    // untouched for the next round.
    for (const auto* data : {&huge, &garbage, &empty, &tga, &jpeg})
    {
        const Result<void> result = texture.LoadImage(*data);
        EXPECT_FALSE(result);
        EXPECT_EQ(texture.GetWidth(), 4);
        EXPECT_EQ(texture.GetPixel(1, 1), Color::Red());
    }
    // Within the side limit on both sides, but a gigabyte of pixels together.
    std::vector<std::uint8_t> square = huge;
    // Width and height are big-endian at bytes 16 and 20, so these offsets are their low halves.
    // 0x40 0x00 makes each side 16384, together 268435456 pixels, four times the limit named in
    // the message.
    for (std::size_t at : {std::size_t{18}, std::size_t{22}})
    {
        square[at] = 0x40;
        square[at + 1] = 0x00;
    }
    const Result<void> refused = texture.LoadImage(square);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Error().find("16384 x 16384 over 67108864 pixels"), std::string::npos) << refused.Error();
    // A small image whose data chunk announces 2 GiB: the decoder took that memory before reading the chunk.
    std::vector<std::uint8_t> announcing(huge.begin(), huge.begin() + 8 + 25);
    announcing[16 + 3] = 2;
    announcing[20 + 3] = 2;
    // The chunk length is big-endian too: 0x80 0 0 0 announces 2147483648 bytes, while just two
    // bytes follow the chunk name.
    for (std::uint8_t byte : std::initializer_list<std::uint8_t>{0x80, 0, 0, 0, 'I', 'D', 'A', 'T', 0x78, 0x9c})
        announcing.push_back(byte);
    const Result<void> damaged = texture.LoadImage(announcing);
    ASSERT_FALSE(damaged);
    EXPECT_NE(damaged.Error().find("a chunk runs past the end of the data"), std::string::npos) << damaged.Error();
}

TEST(Texture2DTest, ApplyWithoutReadabilityDropsTheCpuCopy)
{
    test::RenderFixture fixture;
    LogCapture log;
    Texture2D texture(2, 2);
    texture.Fill(Color::White());
    // The upload has to take the pixels before the CPU copy is given up. Afterwards reads answer
    // Clear and encoding fails, although the backend has received the texture.
    texture.Apply(false, true);

    EXPECT_EQ(fixture.Backend().GetTextureUploadCount(texture.GetInstanceId()), 1);
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_EQ(texture.GetPixel(0, 0), Color::Clear());
    EXPECT_FALSE(texture.EncodeToPNG());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not readable"));
}

TEST(Texture2DTest, ReadPixelsCopiesOnlyThePartOfTheRectangleInsideTheSource)
{
    test::RenderFixture fixture;
    GameObject* object = fixture.MakeObject("camera");
    auto* camera = object->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(Color::Red());
    auto target = std::make_shared<RenderTexture>(3, 3, 0);
    camera->SetTargetTexture(target);
    // Renders into the target right away, without a frame step, so the readback below finds the
    // background colour.
    camera->Render();

    Texture2D image(6, 6);
    image.Fill(Color::White());
    RenderTexture::SetActive(target.get());
    // The part of the rectangle outside the source is skipped but not closed up: source pixel 0
    // lies one step into a rectangle that starts at -1, so it is written one step into the image.
    image.ReadPixels(Rect(-1, -1, 6, 6), 0, 0);
    // The active target is global and set through a raw pointer, so it is cleared before the
    // target goes out of scope.
    RenderTexture::SetActive(nullptr);

    // Source pixels 0..2 land at 1..3; everything else keeps its colour.
    EXPECT_EQ(image.GetPixel(0, 0), Color::White());
    EXPECT_EQ(image.GetPixel(1, 1), Color::Red());
    EXPECT_EQ(image.GetPixel(3, 3), Color::Red());
    EXPECT_EQ(image.GetPixel(4, 3), Color::White());
    EXPECT_EQ(image.GetPixel(3, 4), Color::White());
}

TEST(Texture2DTest, SizesOutsideTheLimitsAreClampedWithAnError)
{
    LogCapture log;
    Texture2D texture(0, Texture2D::MAX_SIZE + 1);
    EXPECT_EQ(texture.GetWidth(), 1);
    EXPECT_EQ(texture.GetHeight(), Texture2D::MAX_SIZE);
    // One error for each side: 0 is raised to 1, and MAX_SIZE + 1 is lowered to MAX_SIZE.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

} // namespace
} // namespace korveld::engine
