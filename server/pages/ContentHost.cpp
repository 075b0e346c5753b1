/*
 * Checks a requested name against the bundle naming pattern and maps it to a path only if a
 * regular file of that name exists in the folder. The name check comes first, so the file system
 * is not asked about other names.
 */
#include "server/pages/ContentHost.h"

#include <system_error>

namespace korveld::server
{

bool ContentHost::IsBundleName(std::string_view name)
{
    // name: lower-case letters, digits and "_"; then "_" and the 128-bit hash in lower-case hex.
    constexpr std::size_t HASH_DIGITS = 32;
    // The shortest name is 34 characters: one letter, "_" and 32 digits, with the "_" at index 34
    // - 32 - 1 = 1. Testing the size first keeps that subtraction from wrapping.
    if (name.size() < HASH_DIGITS + 2 || name.size() > 200 || name[name.size() - HASH_DIGITS - 1] != '_')
    {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const bool hashPart = i >= name.size() - HASH_DIGITS;
        const bool ok = hashPart ? ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                                 : ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        if (!ok)
        {
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> ContentHost::Resolve(const std::filesystem::path& folder, std::string_view name)
{
    if (!IsBundleName(name))
    {
        return std::nullopt;
    }
    // An accepted name contains neither "/" nor ".", so the joined path stays directly inside
    // `folder`.
    const std::filesystem::path file = folder / std::string(name);
    std::error_code error;
    // Does not follow links: a symbolic link with a fitting name is not a regular file and is
    // refused.
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::is_regular_file(status))
    {
        return std::nullopt;
    }
    return file;
}

} // namespace korveld::server
