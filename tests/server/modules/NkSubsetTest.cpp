// The modules call only the nk functions the local runtime provides and deploy/README.md documents, and nothing
// of Lua that would not load in the sandbox.

#include "server/runtime/NkApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace korveld::test
{
namespace
{

// A file that cannot be opened comes back as an empty string, not as an error. For the guide that
// shows up as a missing heading.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keyed by the file name without its extension, which is also the name a require call gives, so
// the test can look up required modules here.
std::map<std::string, std::string> ModuleSources()
{
    std::map<std::string, std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KORVELD_SOURCE_DIR) / "server" /
                                                                 "modules"))
    {
        if (entry.path().extension() == ".lua")
        {
            sources[entry.path().stem().string()] = ReadFile(entry.path());
        }
    }
    return sources;
}

// Collects capture group 1 of each match, so a pattern passed in needs a group. The set drops
// repeats: a name used ten times in a module is reported once.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    {
        found.insert((*it)[1].str());
    }
    return found;
}

TEST(NkSubsetTest, ModulesCallOnlyTheDocumentedFunctions)
{
    const std::set<std::string> provided(server::NkApi::Names().begin(), server::NkApi::Names().end());
    const std::string guide = ReadFile(std::filesystem::path(KORVELD_SOURCE_DIR) / "deploy" / "README.md");
    const std::size_t section = guide.find("## nk functions");
    ASSERT_NE(section, std::string::npos);
    // Reads from the heading to the end of the guide and needs both the opening backtick and the
    // parenthesis, so a bare nk.name in the text does not count as documented.
    const std::set<std::string> documented = Matches(guide.substr(section), std::regex(R"(`nk\.([a-z0-9_]+)\()"));
    EXPECT_EQ(documented, provided) << "the guide and the runtime list different functions";

    const auto sources = ModuleSources();
    ASSERT_FALSE(sources.empty());
    for (const auto& [name, text] : sources)
    {
        // Needs no parenthesis, so a function passed on as a value is checked too, and upper-case
        // names are caught as undocumented.
        for (const std::string& used : Matches(text, std::regex(R"(\bnk\.([A-Za-z0-9_]+))")))
        {
            EXPECT_EQ(documented.count(used), 1u) << name << ".lua calls nk." << used;
        }
        // Nothing of the standard library beyond what the sandbox loads.
        for (const std::string& library : Matches(text, std::regex(R"(\b(os|io|debug|package|loadstring|dofile|loadfile)\b[.(])")))
        {
            ADD_FAILURE() << name << ".lua uses " << library;
        }
        // The re delimiter is needed because the pattern itself contains a parenthesis followed by
        // a quote, which would end a plain raw string.
        for (const std::string& required : Matches(text, std::regex(R"re(require\("([^"]*)"\))re")))
        {
            EXPECT_TRUE(required == "nakama" || sources.count(required) == 1) << name << ".lua requires " << required;
        }
    }
}

} // namespace
} // namespace korveld::test
