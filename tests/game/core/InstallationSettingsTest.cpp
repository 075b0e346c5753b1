#include "game/core/InstallationSettings.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

TEST(InstallationSettingsTest, SettingsOfTheWrongTypeKeepTheirDefaultsAndSaySoWithoutTheirValues)
{
    LogCapture log;
    auto s = InstallationSettings::LoadFromText(R"({
        "guestUser": 17, "applicationVersion": ["secret-version"], "encryptionPassword": {"p": "secret-pass"},
        "servers": [ {"description": "main", "hosts": ["a.example.org", 5], "port": "7350", "tls": "yes",
                      "live": 1, "serverKey": false}, "not an entry" ] })");
    EXPECT_TRUE(s.GuestUser.empty());
    EXPECT_EQ(s.ApplicationVersion, InstallationSettings::DEFAULT_APPLICATION_VERSION);
    EXPECT_TRUE(s.EncryptionPassword.empty());
    ASSERT_EQ(s.Servers.size(), 1u);
    EXPECT_EQ(s.Servers[0].Hostnames, std::vector<std::string>{"a.example.org"});
    EXPECT_EQ(s.Servers[0].Port, 0u);
    for (const char* line : {
             "installation settings: \"guestUser\" is a number, not a text; its default is used",
             "installation settings: \"applicationVersion\" is a list, not a text; its default is used",
             "installation settings: \"encryptionPassword\" is an object, not a text; its default is used",
             "installation settings: a host of \"servers[0]\" is a number, not a text; skipped",
             "installation settings: \"servers[0].port\" is a text, not a whole number; its default is used",
             "installation settings: \"servers[0].tls\" is a text, not a boolean; its default is used",
             "installation settings: \"servers[0].live\" is a number, not a boolean; its default is used",
             "installation settings: \"servers[0].serverKey\" is a boolean, not a text; its default is used",
             "installation settings: \"servers[1]\" is a text, not an object; skipped",
         })
    {
        EXPECT_TRUE(log.HasLine(LogLevel::Error, line)) << line;
    }
    EXPECT_FALSE(log.Contains("secret"));
}

TEST(InstallationSettingsTest, PortsOutsideTheirRangeAreRefused)
{
    const struct
    {
        const char* port;
        std::uint32_t stored;
        bool refused;
    } cases[] = {{"7350", 7350, false}, {"1", 1, false},       {"65535", 65535, false},     {"0", 0, true},
                 {"-1", 0, true},       {"65536", 0, true},    {"4294967296", 0, true},     {"80.5", 0, true}};
    for (const auto& c : cases)
    {
        LogCapture log;
        auto s = InstallationSettings::LoadFromText(std::string(R"({"servers":[{"port":)") + c.port + "}]}");
        ASSERT_EQ(s.Servers.size(), 1u);
        EXPECT_EQ(s.Servers[0].Port, c.stored) << c.port;
        EXPECT_EQ(log.Contains(LogLevel::Error, "\"servers[0].port\""), c.refused) << c.port;
    }
}

TEST(InstallationSettingsTest, UnreadableSettingsSayWhy)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korveld-installation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "installation.json");
    const std::filesystem::path big = folder / "big.json";
    std::ofstream(big) << "{}";
    std::filesystem::resize_file(big, InstallationSettings::MAX_FILE_BYTES + 1);
    const struct
    {
        std::string text;
        std::filesystem::path file;
        std::string line;
    } cases[] = {
        {"", folder / "installation.json",
         "installation settings could not be read (" + (folder / "installation.json").string() +
             " is not a regular file); using defaults"},
        {"", big, "installation settings could not be read (" + big.string() + " is too large); using defaults"},
        {"{\"guestUser\": \"x\"", {}, "installation settings are not valid JSON; using defaults"},
        {"[\"x\"]", {}, "installation settings are a list, not a JSON object; using defaults"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        auto s = c.file.empty() ? InstallationSettings::LoadFromText(c.text) : InstallationSettings::LoadFromFile(c.file);
        EXPECT_EQ(s.ContentHostUrl, InstallationSettings::DEFAULT_CONTENT_HOST);
        EXPECT_TRUE(log.HasLine(LogLevel::Error, c.line)) << c.line;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korveld
