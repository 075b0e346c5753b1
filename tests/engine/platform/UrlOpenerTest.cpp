/*
 * Checks which addresses UrlOpener passes on and how it reports a refusal or a failed start. The
 * spawner is injected as a callback, so the tests can record the argument vector or force a
 * failure without opening a browser; just the last check goes through the real SpawnDetached.
 * Where log text matters, a LogCapture exists before the call it observes.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(UrlOpener, HandsOnlyWebAndMailAddressesToXdgOpenAsOneArgument)
{
    std::vector<std::vector<std::string>> spawned;
    UrlOpener opener(
        [&spawned](const std::vector<std::string>& argv)
        {
            spawned.push_back(argv);
            return Result<void>::Ok();
        });
    const std::pair<const char*, bool> cases[] = {
        {"https://example.org/news?id=1&x=2", true},
        {"http://127.0.0.1:7350/reset", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:support@example.org?subject=Hi%20there", true},
        {"https://example.org/$(rm -rf ~)", false}, // spaces are never part of a valid address
        {"https://example.org/;reboot", true},      // harmless: no shell ever sees it
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"-https://example.org", false},
        {"https:", false},
        {"http:/x", false},
        {"mailto:", false},
        {"https://exa\nmple.org", false},
        {"https://example.org\t", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
    {
        // The callback appends to this one vector for the whole table, so it is emptied first;
        // otherwise the size check below would also count the spawns of earlier addresses.
        spawned.clear();
        LogCapture log;
        const auto result = opener.OpenUrl(url);
        EXPECT_EQ(static_cast<bool>(result), allowed) << url;
        EXPECT_EQ(UrlOpener::IsAllowed(url), allowed) << url;
        if (allowed)
        {
            // An ASSERT, because the next line reads element 0, which does not exist when nothing
            // was spawned.
            ASSERT_EQ(spawned.size(), 1u) << url;
            EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", url}));
        }
        else
        {
            EXPECT_TRUE(spawned.empty()) << url;
            EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << url;
        }
    }
}

TEST(UrlOpener, RefusalsDoNotLogTheAddress)
{
    LogCapture log;
    UrlOpener opener([](const std::vector<std::string>&) { return Result<void>::Ok(); });
    EXPECT_FALSE(opener.OpenUrl("skype:someone.private@example.org"));
    EXPECT_FALSE(log.Contains("someone.private"));
    // The scheme, the part before the first colon, is what a refusal may log, here in quotes.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"skype\""));
}

TEST(UrlOpener, SpawnFailuresAreValues)
{
    UrlOpener opener([](const std::vector<std::string>&) { return Result<void>::Fail("cannot start xdg-open"); });
    // The address itself is allowed, so the failure can come from the spawner alone, and its text
    // must arrive unchanged in Error().
    const auto result = opener.OpenUrl("https://example.org");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error(), "cannot start xdg-open");
    // The real spawner reports a program that does not exist instead of crashing.
    EXPECT_FALSE(UrlOpener::SpawnDetached({"korveld-no-such-program-xyz"}));
}

} // namespace
} // namespace korveld::engine
