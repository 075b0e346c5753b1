/*
 * Holds named secret texts in memory and mirrors every change to one file through AtomicFile, with
 * PrefsCodec giving the text form. Load fills mEntries only from a file that passes all its
 * checks; Get answers from memory; Set and Delete change memory and then write the whole map. Load
 * belongs before the first Set, since a write replaces the file with just what mEntries holds.
 */
#include "engine/prefs/CredentialStore.h"

#include "engine/core/Log.h"

#include <sys/stat.h>
#include <unistd.h>

namespace korveld::engine
{

namespace
{
constexpr std::size_t MAX_CREDENTIAL_BYTES = 1024u * 1024u;
constexpr mode_t OWNER_ONLY = 0600;
} // namespace

CredentialStore::CredentialStore(std::filesystem::path file) : mFile(std::move(file)) {}

Result<void> CredentialStore::Load()
{
    // Cleared first, so each failing return below leaves an empty store rather than entries from
    // an earlier load.
    mEntries.clear();
    if (const std::size_t removed = AtomicFile::RemoveStaleTemporaries(mFile); removed > 0)
    {
        Log::Info("Removed " + std::to_string(removed) + " temporary files left by interrupted saves of " +
                  mFile.string());
    }
    auto contents = AtomicFile::Read(mFile, MAX_CREDENTIAL_BYTES);
    if (!contents)
    {
        Log::Warning("Credential file cannot be read (" + contents.Error() + "); no stored credentials");
        return Result<void>::Fail(contents.Error());
    }
    const AtomicFile::Contents& file = contents.Value();
    if (!file.exists)
    {
        return Result<void>::Ok();
    }
    if (file.owner != ::geteuid())
    {
        Log::Warning("Credential file " + mFile.string() + " belongs to another user; ignored");
        return Result<void>::Fail("credential file belongs to another user");
    }
    // Any group or other bit counts: 0644 & 0077 gives 0044, so such a file is narrowed, and
    // loading then goes on with the bytes already read.
    if ((file.mode & 0077) != 0)
    {
        Log::Warning("Credential file " + mFile.string() + " was readable by others; restricted to its owner");
        ::chmod(mFile.c_str(), OWNER_ONLY);
    }
    auto decoded = PrefsCodec::Decode(FILE_MAGIC, file.bytes);
    if (!decoded)
    {
        Log::Warning("Credential file " + mFile.string() + " is damaged; no stored credentials");
        return Result<void>::Fail("damaged credential file");
    }
    // The codec also accepts integers and floats. One such entry rejects the whole file, because
    // Get calls std::get<std::string>, which throws on another type.
    for (const auto& entry : decoded.Value())
    {
        if (!std::holds_alternative<std::string>(entry.second))
        {
            Log::Warning("Credential file " + mFile.string() + " is damaged; no stored credentials");
            return Result<void>::Fail("damaged credential file");
        }
    }
    mEntries = std::move(decoded.Value());
    return Result<void>::Ok();
}

std::optional<std::string> CredentialStore::Get(std::string_view name) const
{
    const auto it = mEntries.find(name);
    if (it == mEntries.end())
    {
        return std::nullopt;
    }
    return std::get<std::string>(it->second);
}

// The entry changes in memory before the write, so Get answers the new value even when the write
// fails and its error is returned.
Result<void> CredentialStore::Set(std::string_view name, std::string_view value)
{
    const auto it = mEntries.find(name);
    if (it == mEntries.end())
    {
        mEntries.emplace(std::string(name), std::string(value));
    }
    else
    {
        it->second = std::string(value);
    }
    return Write();
}

Result<void> CredentialStore::Delete(std::string_view name)
{
    const auto it = mEntries.find(name);
    if (it == mEntries.end())
    {
        return Result<void>::Ok();
    }
    mEntries.erase(it);
    return Write();
}

Result<void> CredentialStore::Write()
{
    auto written = AtomicFile::Write(mFile, PrefsCodec::Encode(FILE_MAGIC, mEntries), OWNER_ONLY);
    if (!written)
    {
        // The message names the file and the system error only, never an entry.
        Log::Error("Credentials could not be saved: " + written.Error());
    }
    return written;
}

} // namespace korveld::engine
