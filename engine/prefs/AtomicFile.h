#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace korveld::engine
{

/// Points inside AtomicFile::Write where a test may simulate a crash.
enum class AtomicWriteStage
{
    /// Half of the bytes are in the temporary file.
    PartlyWritten,
    /// Everything is written and synced; the rename has not happened.
    BeforeRename
};

/// Whole-file writes that a crash can never leave half-done, and bounded, symlink-refusing reads.
class AtomicFile
{
public:
    /// Called at each stage; answering false stops the write right there, as a crash would (the temporary file
    /// stays behind and the target is untouched). Tests only.
    using FaultHook = std::function<bool(AtomicWriteStage)>;

    /// Replaces `path` with `bytes`: a fresh temporary file in the same folder (created with O_CREAT | O_EXCL and
    /// `mode`), written, fsynced, renamed over the target, then the folder fsynced. Creates missing folders
    /// (owner-only, see CreateFolders). A reader sees either the old or the new content, never a mix.
    static Result<void> Write(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600,
                              const FaultHook& fault = {});

    /// Write for a path a person names (a picture asked for on the command line): only a regular file or nothing
    /// may stand at `path`, and its folder must exist. A symlink, device node, FIFO, socket or folder at `path`, or
    /// a missing folder, answers an error saying so, and nothing is created or replaced.
    static Result<void> WriteRegularFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

    /// Creates `folder` and its missing parents with mode 0700 whatever the umask (folders that exist are left
    /// as they are). Fails when a part of the path exists and is no folder.
    static Result<void> CreateFolders(const std::filesystem::path& folder);

    /// Removes the temporary files that interrupted writes of `target` left behind ("<target>.tmp-<pid>-<n>"):
    /// regular files of this user whose writing process no longer runs. Temporary files of running processes
    /// (another instance saving right now) and anything else are left alone. Answers how many were removed.
    static std::size_t RemoveStaleTemporaries(const std::filesystem::path& target);
    /// The same for the temporary files of every target in `folder` (a folder of many files, such as a cache).
    static std::size_t RemoveStaleTemporariesIn(const std::filesystem::path& folder);
    /// True when `name` is the name of a temporary file of Write (of any target); `pid` gets its writer's id.
    static bool IsTemporaryName(std::string_view name, pid_t& pid);

    /// What Read found.
    struct Contents
    {
        /// The bytes; empty when the file does not exist.
        std::string bytes;
        /// False when there is no such file.
        bool exists = false;
        /// Permission bits and owner of the file read.
        mode_t mode = 0;
        uid_t owner = 0;
    };

    /// Reads a regular file of at most `maxBytes`. A missing file is not an error (exists = false); a symlink,
    /// a non-regular file, a larger file or an I/O error is.
    static Result<Contents> Read(const std::filesystem::path& path, std::size_t maxBytes);
};

} // namespace korveld::engine
