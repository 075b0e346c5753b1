/*
 * Maps locale texts from the environment to one of the two supported languages, with English as
 * the answer whenever nothing points to German.
 */
#include "engine/platform/SystemLanguage.h"

namespace korveld::engine
{

std::string_view SystemLanguageName(SystemLanguage language)
{
    switch (language)
    {
    case SystemLanguage::German:
        return "German";
    case SystemLanguage::English:
        break;
    }
    return "English";
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale)
{
    // Guards the reads of locale[0] and locale[1] below.
    if (locale.size() < 2)
    {
        return SystemLanguage::English;
    }
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(locale[0]) != 'd' || lower(locale[1]) != 'e')
    {
        return SystemLanguage::English;
    }
    if (locale.size() == 2)
    {
        return SystemLanguage::German;
    }
    // The third character must end the language code: "de_AT" has '_' and is German, "dev" has 'v'
    // and is not.
    const char next = locale[2];
    return (next == '_' || next == '.' || next == '@' || next == '-') ? SystemLanguage::German
                                                                      : SystemLanguage::English;
}

SystemLanguage SystemLanguageFromEnvironment(const EnvironmentLookup& environment)
{
    if (!environment)
    {
        return SystemLanguage::English;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const auto value = environment(variable);
        if (value && !value->empty())
        {
            // The first non-empty variable decides alone: LC_ALL "C" gives English even when LANG
            // is "de_DE".
            return SystemLanguageFromLocale(*value);
        }
    }
    return SystemLanguage::English;
}

} // namespace korveld::engine
