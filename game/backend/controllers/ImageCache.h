#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

/// The file cache of downloaded news and advert images: one file per image address in one folder, holding the
/// downloaded bytes unchanged. A cached file is used whenever it exists; there is no expiry.
///
/// File names never come from the address as it stands: each is the lower-case hex SHA-256 of the whole address
/// followed by a safe extension (the address path's extension when it is a known image type, else "img"), so no
/// address can name a path outside the folder, and two addresses never share a file.
class ImageCache
{
public:
    /// Largest image file read or stored.
    static constexpr std::size_t MAX_IMAGE_BYTES = 16u << 20;

    explicit ImageCache(std::filesystem::path folder) : mFolder(std::move(folder)) {}

    /// 64 hex digits, ".", and the extension (see class comment).
    static std::string FileNameFor(std::string_view address);
    /// The extension the cache uses for an address ("png", "jpg", "jpeg", "bmp", "tga", "gif", or "img").
    static std::string SafeExtension(std::string_view address);

    std::filesystem::path PathFor(std::string_view address) const { return mFolder / FileNameFor(address); }
    /// True when the folder holds the address's file.
    bool Contains(std::string_view address) const;
    /// The cached image decoded; an error when there is no such file or it cannot be read or decoded.
    engine::Result<std::shared_ptr<engine::Texture2D>> Load(std::string_view address) const;
    /// Writes the bytes as the address's file (atomically, replacing an earlier one).
    engine::Result<void> Store(std::string_view address, std::span<const std::uint8_t> bytes) const;

    /// A texture decoded from image bytes (PNG, JPEG, BMP, TGA, GIF), or an error.
    static engine::Result<std::shared_ptr<engine::Texture2D>> Decode(std::span<const std::uint8_t> bytes);

    const std::filesystem::path& Folder() const { return mFolder; }

private:
    std::filesystem::path mFolder;
};

} // namespace korveld
