#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace korveld::engine::testing
{

/// The permission bits of `path` itself (links not followed).
inline mode_t ModeOf(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

/// Sets the process umask for one test and restores it.
class UmaskScope
{
public:
    explicit UmaskScope(mode_t mask) : mPrevious(::umask(mask)) {}
    ~UmaskScope() { ::umask(mPrevious); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t mPrevious;
};

} // namespace korveld::engine::testing
