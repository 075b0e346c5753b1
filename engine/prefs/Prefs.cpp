/*
 * Keeps typed key-value pairs in memory and reads or writes them as one file, with PrefsCodec for
 * the text and AtomicFile for the disk. Setters and deletions only touch mEntries and raise
 * mDirty; nothing reaches the disk until Save, which clears the flag after a successful write.
 * Load resets all of this state and, when the file is unusable, moves it away through KeepAside.
 * If that move fails, mUnusableKept holds the reason and blocks Save until a later Load resets it.
 */
#include "engine/prefs/Prefs.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <system_error>

namespace korveld::engine
{

Prefs::Prefs(std::filesystem::path file) : mFile(std::move(file)) {}

Result<void> Prefs::Load()
{
    // Unsaved changes are dropped here too, and a block left by an earlier Load is lifted, so the
    // file is judged afresh.
    mEntries.clear();
    mDirty = false;
    mUnusableKept.clear();
    if (const std::size_t removed = AtomicFile::RemoveStaleTemporaries(mFile); removed > 0)
    {
        Log::Info("Removed " + std::to_string(removed) + " temporary files left by interrupted saves of " +
                  mFile.string());
    }
    auto contents = AtomicFile::Read(mFile, PrefsCodec::MAX_TEXT_BYTES);
    // A missing file returns before the handling of unusable files, so a first start neither warns
    // nor tries a rename.
    if (contents && !contents.Value().exists)
    {
        return Result<void>::Ok();
    }
    std::string problem;
    std::string reason;
    if (!contents)
    {
        problem = "Preferences file cannot be read (" + contents.Error() + ")";
        reason = contents.Error();
    }
    else
    {
        auto decoded = PrefsCodec::Decode(FILE_MAGIC, contents.Value().bytes);
        if (decoded)
        {
            mEntries = std::move(decoded.Value());
            return Result<void>::Ok();
        }
        problem = "Preferences file " + mFile.string() + " is damaged (" + decoded.Error() + ")";
        reason = "damaged preferences file: " + decoded.Error();
    }

    // The file goes aside under a name of its own, so the next save cannot replace it and earlier damaged files
    // stay as they are.
    auto kept = KeepAside(mFile);
    if (kept)
    {
        Log::Warning(problem + "; starting with empty preferences, the file was kept as " + kept.Value().string());
    }
    else if (std::error_code ec; std::filesystem::symlink_status(mFile, ec).type() ==
                                     std::filesystem::file_type::not_found)
    {
        // Nothing stands there after all (its folder could not be searched): there is nothing to keep.
        Log::Warning(problem + "; starting with empty preferences");
    }
    else
    {
        // KeepAside's errors always carry text, so this string is non-empty and Save refuses to
        // write.
        mUnusableKept = kept.Error();
        Log::Warning(problem + "; starting with empty preferences. The file could not be kept aside (" +
                     kept.Error() + "), so it stays where it is and will not be saved over");
    }
    return Result<void>::Fail(reason);
}

// Tries the numbers from 1 upwards: with preferences.txt.1.bad taken, renameat2 fails with EEXIST
// and preferences.txt.2.bad is tried. The check and the move are one system call, so no other
// process can take the name between them.
Result<std::filesystem::path> Prefs::KeepAside(const std::filesystem::path& file)
{
    for (int number = 1; number <= MAX_KEPT_FILES; ++number)
    {
        std::filesystem::path bad = file;
        bad += "." + std::to_string(number) + ".bad";
        // Moved only to a free name: renameat2 with RENAME_NOREPLACE fails instead of replacing a kept file.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0)
        {
            return Result<std::filesystem::path>::Ok(std::move(bad));
        }
        // Only a taken name is worth another number; other errors, such as a folder without write
        // permission, end the search at once.
        if (errno != EEXIST)
        {
            return Result<std::filesystem::path>::Fail(std::string("cannot rename it to ") + bad.string() + ": " +
                                                      std::strerror(errno));
        }
    }
    return Result<std::filesystem::path>::Fail("there are already " + std::to_string(MAX_KEPT_FILES) +
                                               " kept copies");
}

Result<void> Prefs::Save()
{
    // Without changes this succeeds before the check for a blocked file, so a blocked store
    // reports failure only when there is something to write.
    if (!mDirty)
    {
        return Result<void>::Ok();
    }
    if (!mUnusableKept.empty())
    {
        const std::string message = "Preferences not saved: the unusable file " + mFile.string() +
                                    " could not be kept aside (" + mUnusableKept + ") and would be lost";
        Log::Error(message);
        return Result<void>::Fail(message);
    }
    auto written = AtomicFile::Write(mFile, PrefsCodec::Encode(FILE_MAGIC, mEntries), 0600, mFault);
    // mDirty stays set on failure, so the next Save tries again.
    if (!written)
    {
        Log::Error("Preferences could not be saved: " + written.Error());
        return written;
    }
    mDirty = false;
    return Result<void>::Ok();
}

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t defaultValue) const
{
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
    {
        return defaultValue;
    }
    // get_if answers null when the key holds another type, so a key set with SetFloat gives GetInt
    // its default, with no conversion.
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const
{
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
    {
        return defaultValue;
    }
    const auto* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const
{
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
    {
        return std::string(defaultValue);
    }
    const auto* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, std::int32_t value)
{
    Set(key, value);
}

void Prefs::SetFloat(std::string_view key, float value)
{
    Set(key, value);
}

void Prefs::SetString(std::string_view key, std::string_view value)
{
    Set(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) const
{
    return mEntries.find(key) != mEntries.end();
}

void Prefs::DeleteKey(std::string_view key)
{
    const auto it = mEntries.find(key);
    if (it != mEntries.end())
    {
        mEntries.erase(it);
        mDirty = true;
    }
}

void Prefs::DeleteAll()
{
    if (!mEntries.empty())
    {
        mEntries.clear();
    }
    // Set even when the store was already empty, so after a Load that moved an unusable file away,
    // DeleteAll and Save write a file with no entries.
    mDirty = true;
}

void Prefs::Set(std::string_view key, PrefsValue value)
{
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
    {
        mEntries.emplace(std::string(key), std::move(value));
    }
    else
    {
        it->second = std::move(value);
    }
    // Raised even when the new value equals the old one, so the next Save writes.
    mDirty = true;
}

} // namespace korveld::engine
