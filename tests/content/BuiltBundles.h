#pragma once

// The bundles this build's content step wrote, found by the start of their names in the bundle list.

#include <filesystem>
#include <fstream>
#include <string>

namespace korveld::test_content
{

inline const std::filesystem::path& ContentDir()
{
    static const std::filesystem::path content = KORVELD_CONTENT_DIR;
    return content;
}

/// The full file name ("<name>_<hash>") of the built bundle `shortName`; empty when the list does not name it.
inline std::string BundleFile(const std::string& shortName)
{
    std::ifstream in(ContentDir() / "builtin" / "bundlelist.txt");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(shortName + "_", 0) == 0)
            return line;
    return {};
}

} // namespace korveld::test_content
