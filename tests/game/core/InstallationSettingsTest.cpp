/*
 * Checks how installation settings are read from JSON text or a file and how a server address
 * given separately overrides them. Bad input does not stop loading: the affected setting falls
 * back, an error line names it, and the rest is kept. UseServerAddress is stricter, as it either
 * applies the whole address or returns an error and leaves the settings alone. A LogCapture has to
 * exist before the call whose messages a test examines.
 */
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

// Type errors are handled one value at a time, so a single mistake costs neither the rest of its
// server entry nor the other settings. The messages name the path and the type found but not the
// value, which may be a password.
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
    // The entry with five wrong fields survives because it is an object; the text beside it has
    // nothing to keep and is dropped.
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
    // Both confidential values in the input contain this word, so one search covers them.
    EXPECT_FALSE(log.Contains("secret"));
}

// A missing address gives the default, while an empty one is a valid way to have none and raises
// no error. A refused address also ends up empty rather than at the default.
TEST(InstallationSettingsTest, TheWebsiteIsAWebAddressOrNone)
{
    const struct
    {
        const char* json;
        const char* kept;
        bool refused;
    } cases[] = {
        {R"({})", "https://korveld.invalid/", false},
        {R"({"websiteUrl": "https://ski.example.org/about"})", "https://ski.example.org/about", false},
        {R"({"websiteUrl": "http://127.0.0.1:7350/"})", "http://127.0.0.1:7350/", false},
        {R"({"websiteUrl": ""})", "", false},
        {R"({"websiteUrl": "file:///etc/passwd"})", "", true},
        {R"({"websiteUrl": "javascript:alert"})", "", true},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(InstallationSettings::LoadFromText(c.json).WebsiteUrl, c.kept) << c.json;
        EXPECT_EQ(log.Contains("websiteUrl is not an http or https address"), c.refused) << c.json;
        // The refused address itself must stay out of the log.
        EXPECT_FALSE(log.Contains("passwd")) << c.json;
    }
}

// Valid ports run from 1 to 65535, and a refused one is stored as 0. The value 4294967296 is 2^32,
// which cut to 32 bits would become 0, and -1 would turn into a huge unsigned number, so the check
// has to come before the narrowing.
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
        // The port is pasted in without quotes so that it is parsed as a JSON number and reaches
        // the range check, not the type check.
        auto s = InstallationSettings::LoadFromText(std::string(R"({"servers":[{"port":)") + c.port + "}]}");
        ASSERT_EQ(s.Servers.size(), 1u);
        EXPECT_EQ(s.Servers[0].Port, c.stored) << c.port;
        EXPECT_EQ(log.Contains(LogLevel::Error, "\"servers[0].port\""), c.refused) << c.port;
    }
}

// An address without a scheme means no TLS, and without a port it means 7350, even for https. The
// scheme's case and a trailing slash do not matter. IPv6 brackets are removed from the host name
// but put back in the content URL. The content host follows the server for https and for the local
// machine; for plain http to another host the configured one stays.
TEST(InstallationSettingsTest, AServerAddressReplacesTheServersAndKeepsTheirKeys)
{
    const struct
    {
        const char* address;
        const char* host;
        std::uint32_t port;
        bool tls;
        const char* contentHost; // empty: the configured one stays
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", 7350, false, "http://127.0.0.1:7350/bundles/"},
        {"localhost:8000", "localhost", 8000, false, "http://localhost:8000/bundles/"},
        {"https://ski.example.org", "ski.example.org", 7350, true, "https://ski.example.org:7350/bundles/"},
        {"HTTPS://ski.example.org:443/", "ski.example.org", 443, true, "https://ski.example.org:443/bundles/"},
        {"http://[::1]:7351", "::1", 7351, false, "http://[::1]:7351/bundles/"},
        {"http://ski.example.org:7350", "ski.example.org", 7350, false, ""},
    };
    for (const auto& c : cases)
    {
        // The live entry comes second and the first has a different key, so taking simply the
        // first entry's keys would be noticed.
        auto s = InstallationSettings::LoadFromText(
            R"({"contentHost":"https://cdn.example.org/","servers":[)"
            R"({"description":"dev","hosts":["10.0.0.1"],"port":1,"serverKey":"dev-key","live":false},)"
            R"({"description":"main","hosts":["10.0.0.2"],"port":2,"serverKey":"k","httpKey":"h","live":true}]})");
        LogCapture log;
        ASSERT_TRUE(s.UseServerAddress(c.address)) << c.address;
        ASSERT_EQ(s.Servers.size(), 1u);
        const auto& entry = s.Servers[0];
        EXPECT_EQ(entry.Hostnames, std::vector<std::string>{c.host}) << c.address;
        EXPECT_EQ(entry.Port, c.port) << c.address;
        EXPECT_EQ(entry.UseSSL, c.tls) << c.address;
        EXPECT_TRUE(entry.Live);
        EXPECT_EQ(entry.ServerKey, "k") << "the live entry's keys are kept";
        EXPECT_EQ(entry.HttpKey, "h");
        // The configured content host also gains the bundles/ folder when it is read.
        EXPECT_EQ(s.ContentHostUrl, *c.contentHost ? c.contentHost : "https://cdn.example.org/bundles/") << c.address;
        // The warning appears in exactly the cases where the content host was not moved to the new
        // server.
        EXPECT_EQ(log.Contains(LogLevel::Warning, "not reached over https"), *c.contentHost == 0) << c.address;
    }
}

// The list covers a missing host, a missing, zero, too large or non-numeric port, user names,
// paths, queries, spaces, broken brackets and a foreign scheme.
TEST(InstallationSettingsTest, AMalformedServerAddressChangesNothing)
{
    for (const char* address : {"", "http://", ":7350", "host:", "host:0", "host:65536", "host:12ab", "host:123456",
                                "user@host", "host/path", "host?x=1", "ho st", "[::1", "[]:80", "ftp://host"})
    {
        InstallationSettings s;
        // A copy, taken so that a partly applied address would show up in the comparison below.
        const auto before = s.Servers;
        const std::string content = s.ContentHostUrl;
        auto used = s.UseServerAddress(address);
        EXPECT_FALSE(used) << address;
        EXPECT_FALSE(used.Error().empty()) << address;
        ASSERT_EQ(s.Servers.size(), before.size());
        EXPECT_EQ(s.Servers[0].Hostnames, before[0].Hostnames) << address;
        EXPECT_EQ(s.ContentHostUrl, content) << address;
    }
}

TEST(InstallationSettingsTest, UnreadableSettingsSayWhy)
{
    // The process id keeps test processes running side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korveld-installation-" + std::to_string(::getpid()));
    // A folder with the file's name: the path exists but is not a regular file.
    std::filesystem::create_directories(folder / "installation.json");
    const std::filesystem::path big = folder / "big.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is resized to one byte over the limit.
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
        // An empty path marks the cases that are given as text.
        auto s = c.file.empty() ? InstallationSettings::LoadFromText(c.text) : InstallationSettings::LoadFromFile(c.file);
        EXPECT_EQ(s.ContentHostUrl, InstallationSettings::DEFAULT_CONTENT_HOST);
        EXPECT_TRUE(log.HasLine(LogLevel::Error, c.line)) << c.line;
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so a failed one still
    // reaches this cleanup.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korveld
