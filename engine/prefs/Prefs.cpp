#include "engine/prefs/Prefs.h"

#include "engine/core/Log.h"

#include <system_error>

namespace korveld::engine
{

Prefs::Prefs(std::filesystem::path file) : mFile(std::move(file)) {}

Result<void> Prefs::Load()
{
    mEntries.clear();
    mDirty = false;
    auto contents = AtomicFile::Read(mFile, PrefsCodec::MAX_TEXT_BYTES);
    if (!contents)
    {
        Log::Warning("Preferences file cannot be read (" + contents.Error() + "); starting with empty preferences");
        return Result<void>::Fail(contents.Error());
    }
    if (!contents.Value().exists)
    {
        return Result<void>::Ok();
    }
    auto decoded = PrefsCodec::Decode(FILE_MAGIC, contents.Value().bytes);
    if (!decoded)
    {
        // Keep the damaged file for inspection instead of overwriting it at the next save.
        std::filesystem::path bad = mFile;
        bad += ".bad";
        std::error_code ec;
        std::filesystem::rename(mFile, bad, ec);
        Log::Warning("Preferences file " + mFile.string() + " is damaged (" + decoded.Error() +
                     "); starting with empty preferences, the file was kept as " + bad.string());
        return Result<void>::Fail("damaged preferences file: " + decoded.Error());
    }
    mEntries = std::move(decoded.Value());
    return Result<void>::Ok();
}

Result<void> Prefs::Save()
{
    if (!mDirty)
    {
        return Result<void>::Ok();
    }
    auto written = AtomicFile::Write(mFile, PrefsCodec::Encode(FILE_MAGIC, mEntries), 0600, mFault);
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
    mDirty = true;
}

} // namespace korveld::engine
