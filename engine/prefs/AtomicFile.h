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
    /// (mode 0700). A reader sees either the old or the new content, never a mix.
    static Result<void> Write(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600,
                              const FaultHook& fault = {});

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
