#pragma once

#include "engine/core/Result.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/prefs/PrefsCodec.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korveld::engine
{

/// The protected credential storage: named secret texts (the session token "sessionId", the remembered password
/// "Password") in an owner-only file (mode 0600) apart from the preferences.
///
/// Every Set or Delete is written through at once (atomically, via a temporary file created with
/// O_CREAT | O_EXCL and mode 0600, then renamed), so a token survives a crash right after login. Reading refuses a
/// symlink or a file owned by another user; a file readable by others is narrowed to 0600 with a warning. Names,
/// values and their lengths are never logged.
class CredentialStore
{
public:
    /// First word of the file.
    static constexpr std::string_view FILE_MAGIC = "korveld-credentials";
    /// File name inside the user's data folder.
    static constexpr std::string_view FILE_NAME = "credentials";
    /// Entry of the session token.
    static constexpr std::string_view SESSION_TOKEN = "sessionId";
    /// Entry of the remembered (encrypted) password.
    static constexpr std::string_view PASSWORD = "Password";

    /// A store kept in `file` (not read until Load).
    explicit CredentialStore(std::filesystem::path file);

    /// Reads the file, after removing temporary files that interrupted writes left behind. Missing: empty, success. Damaged, foreign or unreadable: empty, the reason answered and
    /// logged (the damaged file is left in place and replaced at the next write).
    Result<void> Load();

    /// The entry's text, or nothing.
    std::optional<std::string> Get(std::string_view name) const;
    /// Stores the entry and writes the file.
    Result<void> Set(std::string_view name, std::string_view value);
    /// Removes the entry (no-op when absent) and writes the file.
    Result<void> Delete(std::string_view name);

    const std::filesystem::path& FilePath() const { return mFile; }

private:
    Result<void> Write();

    std::filesystem::path mFile;
    PrefsMap mEntries;
};

} // namespace korveld::engine
