// libFuzzer target for PNG, the image format the image reader takes. A loaded texture keeps within
// the size caps, and its PNG loads back to the same pixels. Seeds: tests/engine/render/corpus/png/.

#include "engine/render/ImageCodec.h"
#include "engine/render/Texture2D.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace korveld::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korveld::fuzzing::MuteLog();
    Texture2D texture(1, 1);
    if (!texture.LoadImage({data, size}))
        return 0;
    const int width = texture.GetWidth(), height = texture.GetHeight();
    korveld::fuzzing::Require(width >= 1 && height >= 1 && width <= Texture2D::MAX_SIZE &&
                              height <= Texture2D::MAX_SIZE &&
                              static_cast<std::uint64_t>(width) * height <= ImageCodec::MAX_PIXELS);
    // The round trip is checked on pictures of up to a megapixel; larger ones only load (within the caps).
    if (static_cast<std::uint64_t>(width) * height > (1u << 20))
        return 0;
    auto png = texture.EncodeToPNG();
    korveld::fuzzing::Require(static_cast<bool>(png));
    Texture2D again(1, 1);
    korveld::fuzzing::Require(again.LoadImage(png.Value()) && again.GetPixels32() == texture.GetPixels32());
    return 0;
}
