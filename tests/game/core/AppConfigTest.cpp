/*
 * Checks three separate pieces: the key-value configuration, the installation settings read from
 * JSON text and the table of gamepad axis names. The settings tests feed text to the parser and
 * compare the fields that come out, malformed input included. Installed settings are shared by the
 * whole process and show up as constants in an AppConfig, so the configuration tests call Reset,
 * and Install runs before the AppConfig is constructed. The axis tests share no state with the
 * others.
 */
#include "game/core/AppConfig.h"
#include "game/core/GamepadAxis.h"
#include "game/core/InstallationSettings.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(AppConfigTest, KeysAreCaseInsensitiveAndServerValuesOverride)
{
    // Settings installed earlier in the same process could contain a guest user, and the GuestUser
    // check below would then fail.
    InstallationSettings::Reset();
    AppConfig config;
    EXPECT_EQ(config.GetInt("CurrentSeason"), 1);
    EXPECT_EQ(config.Get("cachegeneratedtextures").value_or(""), "1");
    // An installation without a guest account has no such key.
    EXPECT_FALSE(config.Exists("GuestUser"));
    config.Set("TrainerId", "0b6a7c1e-8d5f-4b44-a2a4-6f0c1d2e3f40");
    EXPECT_TRUE(config.Exists("TRAINERID"));
    EXPECT_EQ(config.Get("trainerId").value_or(""), "0b6a7c1e-8d5f-4b44-a2a4-6f0c1d2e3f40");
    EXPECT_FALSE(config.Get("unknown").has_value());
    EXPECT_EQ(config.GetInt("unknown"), 0);
    // CurrentSeason was read as 1 above. Setting it in another casing replaces that value instead
    // of adding a second entry.
    config.Set("currentseason", "3");
    EXPECT_EQ(config.GetInt("CurrentSeason"), 3);
    // Trailing characters spoil the whole number: the result is 0, not the leading 12. An absent
    // key gives 0 too, so GetInt alone cannot tell missing from malformed.
    config.Set("bad", "12x");
    EXPECT_EQ(config.GetInt("bad"), 0);
}

TEST(AppConfigTest, InstallationValuesBecomeConstants)
{
    InstallationSettings settings = InstallationSettings::LoadFromText(
        R"({"guestUser": "guest@example.org", "guestPass": "abc", "forumUrl": "https://forum.example.org"})");
    InstallationSettings::Install(settings);
    AppConfig config;
    EXPECT_EQ(config.Get("GuestUser").value_or(""), "guest@example.org");
    EXPECT_EQ(config.Get("ForumURL").value_or(""), "https://forum.example.org");
    // Installed settings outlive the test. The checks above are all EXPECTs, which do not return
    // early, so this runs even when one of them fails.
    InstallationSettings::Reset();
}

TEST(InstallationSettingsTest, DefaultsAndContentHostRules)
{
    // Text that does not parse yields no error but a complete object holding the defaults,
    // including one server entry.
    InstallationSettings defaults = InstallationSettings::LoadFromText("not json");
    EXPECT_EQ(defaults.ContentHostUrl, InstallationSettings::DEFAULT_CONTENT_HOST);
    EXPECT_EQ(defaults.ApplicationVersion, InstallationSettings::DEFAULT_APPLICATION_VERSION);
    EXPECT_TRUE(defaults.GuestPass.empty());
    EXPECT_EQ(defaults.Servers.size(), 1u);

    // A stored value of "" means the host was refused; it does not fall back to the default. An
    // https host is accepted and gets /bundles/ appended when it lacks it. Plain http passes for
    // the loopback hosts but not for a remote name, even one that merely begins like the loopback
    // address.
    const struct
    {
        const char* host;
        const char* stored;
    } cases[] = {{"https://cdn.example.org", "https://cdn.example.org/bundles/"},
                 {"http://127.0.0.1:7350/bundles/", "http://127.0.0.1:7350/bundles/"},
                 {"http://localhost:8080/", "http://localhost:8080/bundles/"},
                 {"http://cdn.example.org/bundles/", ""},
                 {"http://127.0.0.1.evil.org/", ""},
                 {"ftp://127.0.0.1/", ""}};
    for (const auto& c : cases)
    {
        auto s = InstallationSettings::LoadFromText(std::string(R"({"contentHost": ")") + c.host + "\"}");
        EXPECT_EQ(s.ContentHostUrl, c.stored) << c.host;
    }
    auto missing = InstallationSettings::LoadFromFile("/nonexistent/korveld/installation.json");
    EXPECT_EQ(missing.ContentHostUrl, InstallationSettings::DEFAULT_CONTENT_HOST);
}

TEST(InstallationSettingsTest, ServerEntriesCarryTheirHostsKeysAndPages)
{
    // Elements of the wrong type are dropped one by one: the number 7 disappears from the hosts,
    // and the trailing string is no server, so four array elements give three servers.
    auto s = InstallationSettings::LoadFromText(R"({"servers": [
        {"description": "dev", "hosts": ["a.example.org", 7, "b.example.org"], "port": 7350, "tls": true,
         "live": false, "serverKey": "sk", "httpKey": "hk", "newsUrl": "https://a.example.org/news",
         "configServerUrl": "c", "adServerUrl": "d", "passwordResetUrl": "r?{0}&{1}&{2}",
         "userNameCheckUrl": "u?{0}&{1}"},
        {"description": "bad values keep their defaults", "hosts": ["x"], "port": 70000, "tls": "yes"},
        {"description": "negative port", "hosts": ["y"], "port": -1},
        "not an entry"]})");
    ASSERT_EQ(s.Servers.size(), 3u);
    const ServerDB::ServerConfig& dev = s.Servers[0];
    EXPECT_EQ(dev.Description, "dev");
    EXPECT_EQ(dev.Hostnames, (std::vector<std::string>{"a.example.org", "b.example.org"}));
    EXPECT_EQ(dev.Port, 7350u);
    EXPECT_TRUE(dev.UseSSL);
    EXPECT_FALSE(dev.Live);
    EXPECT_EQ(dev.ServerKey, "sk");
    EXPECT_EQ(dev.HttpKey, "hk");
    EXPECT_EQ(dev.NewsServerUrl, "https://a.example.org/news");
    EXPECT_EQ(dev.ConfigServerUrl, "c");
    EXPECT_EQ(dev.AdServerUrl, "d");
    EXPECT_EQ(dev.PasswordResetUrl, "r?{0}&{1}&{2}");
    EXPECT_EQ(dev.UserCheckUrl, "u?{0}&{1}");
    // 70000 does not fit a 16-bit port and "yes" is not a JSON boolean. Each bad field keeps its
    // default while the entry itself stays in the list.
    EXPECT_EQ(s.Servers[1].Port, 0u);
    EXPECT_FALSE(s.Servers[1].UseSSL);
    EXPECT_EQ(s.Servers[2].Port, 0u);

    // No usable entry: the local server's.
    auto none = InstallationSettings::LoadFromText(R"({"servers": []})");
    ASSERT_EQ(none.Servers.size(), 1u);
    EXPECT_EQ(none.Servers[0].Hostnames, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(none.Servers[0].Port, 7350u);
    EXPECT_TRUE(none.Servers[0].HttpKey.empty());
}

TEST(GamepadAxisTest, NamesTable)
{
    // The joystick number comes first, then the axis: 3 and 4 give Y3A4. If either is out of
    // range, as joystick 0 or 6 or axis 7, the whole name falls back to Y1A1.
    EXPECT_EQ(GamepadAxis::ToName(3, 4), "Y3A4");
    EXPECT_EQ(GamepadAxis::ToName(0, 1), "Y1A1");
    EXPECT_EQ(GamepadAxis::ToName(6, 1), "Y1A1");
    EXPECT_EQ(GamepadAxis::ToName(1, 7), "Y1A1");
    // The digits decide and the letters are not checked, so Q7Z2 reads as stick 7. A second digit
    // after the axis, an axis of 0 or 9, or a letter in place of the stick number gives None.
    const struct
    {
        const char* name;
        const char* readable;
    } cases[] = {{"Y2A5", "Stick 2 S-Axis"}, {"Y1A9", "None"}, {"Y1A12", "None"},
                 {"Q7Z2", "Stick 7 Y-Axis"}, {"YxA1", "None"}, {"Y1A0", "None"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GamepadAxis::ToReadableName(c.name), c.readable) << c.name;
    }
    int j = 0;
    int a = 0;
    // A failed parse still writes both outputs: the zeros become 1 and 1, the same fallback that
    // ToName uses.
    EXPECT_FALSE(GamepadAxis::ToJoystickAxis("YxA1", j, a));
    EXPECT_EQ(j, 1);
    EXPECT_EQ(a, 1);
}

} // namespace
} // namespace korveld
