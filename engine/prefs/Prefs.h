#pragma once

#include "engine/core/Result.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/prefs/PrefsCodec.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// The per-user key-value preferences store (32-bit integers, floats, texts), kept in one file.
///
/// Values live in memory; Save() writes the whole store atomically (see AtomicFile), so a crash leaves the
/// previous or the new file, never a mix. A getter answers its default when the key is missing or holds another
/// type; a setter replaces the key's value and type. Load() of a file it cannot use (damaged, unreadable, too
/// large, not a regular file) logs a warning, moves the file aside as "<name>.<n>.bad" (the first free number, so
/// every such file is kept) and starts empty. Values are never logged.
///
/// Secrets (session token, remembered password) do not belong here: they go to the CredentialStore.
class Prefs
{
public:
    /// First word of the file.
    static constexpr std::string_view FILE_MAGIC = "korveld-prefs";
    /// File name inside the user's data folder.
    static constexpr std::string_view FILE_NAME = "preferences.txt";

    /// A store kept in `file` (not read until Load).
    explicit Prefs(std::filesystem::path file);

    /// Most kept copies of unusable files beside the store's file.
    static constexpr int MAX_KEPT_FILES = 1000;

    /// Replaces the contents with the file's, after removing temporary files that interrupted saves left behind.
    /// A missing file gives an empty store and succeeds; a file that cannot be used gives an empty store, is kept
    /// aside (see class comment) and answers the reason (already logged).
    Result<void> Load();
    /// Writes the store when it changed since the last Load or Save (the "flush" of the store). Refused (logged)
    /// while an unusable file that could not be kept aside stands in the way, so it is never lost.
    Result<void> Save();

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    /// True when the key holds a value of any type.
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// The file this store uses.
    const std::filesystem::path& FilePath() const { return mFile; }
    /// Number of keys.
    std::size_t Count() const { return mEntries.size(); }
    /// Test hook: simulates a crash inside the next writes (see AtomicFile::FaultHook).
    void SetWriteFaultForTesting(AtomicFile::FaultHook fault) { mFault = std::move(fault); }

private:
    void Set(std::string_view key, PrefsValue value);
    /// Moves `file` to the first free "<file>.<n>.bad"; answers the new name.
    static Result<std::filesystem::path> KeepAside(const std::filesystem::path& file);

    std::filesystem::path mFile;
    PrefsMap mEntries;
    bool mDirty = false;
    AtomicFile::FaultHook mFault;
    /// Why an unusable file could not be moved aside (empty when there is none).
    std::string mUnusableKept;
};

} // namespace korveld::engine
