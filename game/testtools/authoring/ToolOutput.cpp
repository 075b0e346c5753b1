/*
 * Turns a tool's relative path into a file below its output folder and writes PNGs there. SavePng
 * runs the steps in order, resolving, encoding and writing, and hands back the first failure, so a
 * refused path or a failed encoding creates neither folder nor file.
 */
#include "game/testtools/authoring/ToolOutput.h"

#include "engine/render/Texture2D.h"

#include <fstream>
#include <system_error>

namespace korveld
{

engine::Result<std::filesystem::path> ToolOutput::Resolve(const std::filesystem::path& folder,
                                                          const std::string& relative)
{
    using R = engine::Result<std::filesystem::path>;
    if (folder.empty())
    {
        return R::Fail("no output folder for \"" + relative + "\"");
    }
    if (relative.empty())
    {
        return R::Fail("empty output path");
    }
    const std::filesystem::path path(relative);
    // The text is checked as well as the parsed path, because what counts as a root depends on the
    // platform. A drive name without a slash, as in "C:x", is not absolute but still has a root
    // name.
    if (relative.front() == '/' || relative.front() == '\\' || path.is_absolute() || path.has_root_name())
    {
        return R::Fail("output path \"" + relative + "\" is absolute");
    }
    // Split on both separators ourselves: a backslash is no separator to the filesystem library here, but it is to
    // whoever reads the path on another system.
    std::size_t begin = 0;
    while (begin <= relative.size())
    {
        std::size_t end = relative.find_first_of("/\\", begin);
        if (end == std::string::npos)
        {
            end = relative.size();
        }
        // Whole segments are compared: "a/../b" is refused at its second one, while "a..b" passes.
        if (relative.compare(begin, end - begin, "..") == 0)
        {
            return R::Fail("output path \"" + relative + "\" leaves its folder");
        }
        begin = end + 1;
    }
    return R::Ok(folder / path);
}

engine::Result<void> ToolOutput::Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    if (path.has_parent_path())
    {
        // The error is not examined here: if the folder cannot be made, opening the file fails and
        // the check below reports it.
        std::filesystem::create_directories(path.parent_path(), error);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that a failure to flush the last buffered bytes is seen as well.
    file.close();
    if (!file)
    {
        return engine::Result<void>::Fail("could not write " + path.string());
    }
    return engine::Result<void>::Ok();
}

engine::Result<std::filesystem::path> ToolOutput::SavePng(const std::filesystem::path& folder,
                                                          const std::string& relative,
                                                          const engine::Texture2D& texture)
{
    using R = engine::Result<std::filesystem::path>;
    auto path = Resolve(folder, relative);
    if (!path)
    {
        return path;
    }
    const auto png = texture.EncodeToPNG();
    if (!png)
    {
        return R::Fail(png.Error());
    }
    if (auto written = Write(path.Value(), png.Value()); !written)
    {
        return R::Fail(written.Error());
    }
    return path;
}

} // namespace korveld
