/*
 * Tests how the system language is derived, first from a single locale name and then from the
 * environment variables that may hold one. Only German is recognised; anything else, including no
 * setting at all, gives English. The second test depends on the name mapping checked by the first.
 */
#include "engine/platform/SystemLanguage.h"

#include <gtest/gtest.h>

#include <map>

namespace korveld::engine
{
namespace
{

TEST(SystemLanguage, LocaleNamesMapToGermanOrEnglish)
{
    // Only the language part before "_", "-", "." or "@" counts, in any letter case. So "dev" is
    // not German although it starts with "de", and "nl_DE" is not German although its country is
    // Germany.
    const std::pair<const char*, SystemLanguage> cases[] = {
        {"de_DE.UTF-8", SystemLanguage::German},
        {"de_AT", SystemLanguage::German},
        {"de_CH.utf8", SystemLanguage::German},
        {"de", SystemLanguage::German},
        {"DE_de", SystemLanguage::German},
        {"de@euro", SystemLanguage::German},
        {"de-DE", SystemLanguage::German},
        {"de.UTF-8", SystemLanguage::German},
        {"en_US.UTF-8", SystemLanguage::English},
        {"fr_FR", SystemLanguage::English},
        {"C", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},
        {"", SystemLanguage::English},
        {"d", SystemLanguage::English},
        {"dev", SystemLanguage::English},
        {"nl_DE", SystemLanguage::English},
    };
    for (const auto& [locale, expected] : cases)
    {
        EXPECT_EQ(SystemLanguageFromLocale(locale), expected) << locale;
    }
    EXPECT_EQ(SystemLanguageName(SystemLanguage::German), "German");
    EXPECT_EQ(SystemLanguageName(SystemLanguage::English), "English");
}

TEST(SystemLanguage, EnvironmentPrecedenceIsLcAllThenLcMessagesThenLang)
{
    struct Case
    {
        std::map<std::string, std::string> environment;
        SystemLanguage expected;
    };
    // Each case lets a stronger variable contradict a weaker one: with LANG German and LC_MESSAGES
    // English the answer is English, and a German LC_ALL beats both others. An empty LC_ALL falls
    // through to LANG.
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, SystemLanguage::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_GB"}}, SystemLanguage::English},
        {{{"LANG", "en_GB"}, {"LC_MESSAGES", "en_GB"}, {"LC_ALL", "de_AT"}}, SystemLanguage::German},
        {{{"LANG", "de_DE"}, {"LC_ALL", ""}}, SystemLanguage::German}, // empty values do not count
        {{}, SystemLanguage::English},
    };
    for (const Case& c : cases)
    {
        // Captures the case by reference, which is enough because the lookup is used only within
        // this iteration.
        auto lookup = [&c](std::string_view name) -> std::optional<std::string>
        {
            const auto it = c.environment.find(std::string(name));
            // The explicit optional gives both branches a common type; nullopt and a plain string
            // have none.
            return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(SystemLanguageFromEnvironment(lookup), c.expected);
    }
}

} // namespace
} // namespace korveld::engine
