/*
 * Reads a folder of Lua modules into a map from name to source text, or takes such a map ready
 * made. LoadFolder is all or nothing: one bad name or unreadable file fails the whole load.
 */
#include "server/runtime/ModuleSources.h"

#include "engine/prefs/AtomicFile.h"

#include <system_error>

namespace korveld::server
{

// Length counts in bytes. "shop_2" passes; "Shop", "my-mod" and "a.b" do not.
bool ModuleSources::IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > 64)
    {
        return false;
    }
    for (char c : name)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
        {
            return false;
        }
    }
    return true;
}

engine::Result<ModuleSources> ModuleSources::LoadFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error_code overload turns a missing folder into a Fail result instead of an exception.
    std::filesystem::directory_iterator it(folder, error);
    if (error)
    {
        return engine::Result<ModuleSources>::Fail("could not read the module folder " + folder.string() + ": " +
                                                  error.message());
    }
    ModuleSources sources;
    for (const auto& entry : it)
    {
        const std::filesystem::path& path = entry.path();
        // Other files and folders are skipped, whereas a ".lua" file with a bad name below is an
        // error.
        if (path.extension() != ".lua" || !entry.is_regular_file())
        {
            continue;
        }
        const std::string name = path.stem().string();
        if (!IsValidName(name))
        {
            return engine::Result<ModuleSources>::Fail("module file name not allowed: " + path.filename().string());
        }
        auto contents = engine::AtomicFile::Read(path, MAX_MODULE_BYTES);
        if (!contents || !contents.Value().exists)
        {
            // Error() is read only when the read itself failed; a file that has vanished has no
            // error text to add.
            return engine::Result<ModuleSources>::Fail("could not read module " + path.string() +
                                                      (contents ? std::string() : ": " + contents.Error()));
        }
        sources.mModules[name] = std::move(contents.Value().bytes);
    }
    if (sources.mModules.empty())
    {
        return engine::Result<ModuleSources>::Fail("no modules in " + folder.string());
    }
    return engine::Result<ModuleSources>::Ok(std::move(sources));
}

// Takes the map as it is, without the name and size checks of LoadFolder.
ModuleSources ModuleSources::FromTexts(std::map<std::string, std::string> modules)
{
    ModuleSources sources;
    sources.mModules = std::move(modules);
    return sources;
}

} // namespace korveld::server
