/*
 * Stores downloaded image bytes on disk under a name computed from their address, and turns them
 * back into textures. PathFor joins the folder with FileNameFor, so Contains, Load and Store
 * arrive at the same file for the same address without an index. Load reads that file and passes
 * its bytes to Decode, which also works on bytes that were never stored. The methods change no
 * member, so the files on disk are the only state they share.
 */
#include "game/backend/controllers/ImageCache.h"

#include "engine/prefs/AtomicFile.h"
#include "engine/render/Texture2D.h"

#include <openssl/evp.h>

#include <array>
#include <system_error>

namespace korveld
{

namespace
{
constexpr std::array<std::string_view, 6> IMAGE_EXTENSIONS = {"png", "jpg", "jpeg", "bmp", "tga", "gif"};
constexpr std::string_view FALLBACK_EXTENSION = "img";

std::string Sha256Hex(std::string_view text)
{
    // EVP_MAX_MD_SIZE fits the largest digest OpenSSL produces; SHA-256 fills 32 bytes, which
    // become 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(static_cast<std::size_t>(length) * 2);
    for (unsigned int i = 0; i < length; ++i)
    {
        // High half first: the byte 0xA7 gives "a", then "7".
        hex.push_back(DIGITS[digest[i] >> 4]);
        hex.push_back(DIGITS[digest[i] & 15]);
    }
    return hex;
}
} // namespace

std::string ImageCache::SafeExtension(std::string_view address)
{
    // Only the path counts: a query or fragment may hold anything.
    std::string_view path = address.substr(0, address.find_first_of("?#"));
    // The dot is sought only in the last segment, so "v1.2/picture" has no extension and gives
    // "img", while "v1.2/picture.PNG?w=5" gives "png".
    const std::size_t slash = path.rfind('/');
    const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = segment.rfind('.');
    if (dot == std::string_view::npos)
    {
        return std::string(FALLBACK_EXTENSION);
    }
    std::string extension;
    for (char c : segment.substr(dot + 1))
    {
        extension.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    for (std::string_view known : IMAGE_EXTENSIONS)
    {
        if (extension == known)
        {
            return extension;
        }
    }
    return std::string(FALLBACK_EXTENSION);
}

std::string ImageCache::FileNameFor(std::string_view address)
{
    return Sha256Hex(address) + "." + SafeExtension(address);
}

bool ImageCache::Contains(std::string_view address) const
{
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return std::filesystem::is_regular_file(PathFor(address), error);
}

engine::Result<std::shared_ptr<engine::Texture2D>> ImageCache::Load(std::string_view address) const
{
    using R = engine::Result<std::shared_ptr<engine::Texture2D>>;
    auto contents = engine::AtomicFile::Read(PathFor(address), MAX_IMAGE_BYTES);
    if (!contents)
    {
        return R::Fail(contents.Error());
    }
    // A missing file is a successful read with exists unset, so it needs its own test.
    if (!contents.Value().exists)
    {
        return R::Fail("not cached");
    }
    const std::string& bytes = contents.Value().bytes;
    return Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

engine::Result<void> ImageCache::Store(std::string_view address, std::span<const std::uint8_t> bytes) const
{
    // The same limit bounds the read in Load, so a file accepted here is not too large to be read
    // back.
    if (bytes.size() > MAX_IMAGE_BYTES)
    {
        return engine::Result<void>::Fail("image too large");
    }
    return engine::AtomicFile::Write(PathFor(address),
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

engine::Result<std::shared_ptr<engine::Texture2D>> ImageCache::Decode(std::span<const std::uint8_t> bytes)
{
    using R = engine::Result<std::shared_ptr<engine::Texture2D>>;
    if (bytes.empty())
    {
        return R::Fail("no image data");
    }
    // The 1 by 1 texture is only a starting object; it is handed out after LoadImage succeeds.
    auto texture = std::make_shared<engine::Texture2D>(1, 1);
    auto loaded = texture->LoadImage(bytes);
    if (!loaded)
    {
        return R::Fail(loaded.Error());
    }
    return R::Ok(std::move(texture));
}

} // namespace korveld
