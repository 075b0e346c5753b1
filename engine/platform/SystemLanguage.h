#pragma once

#include "engine/platform/AppFolders.h"

#include <string_view>

namespace korveld::engine
{

/// The device's language as far as the game distinguishes it.
enum class SystemLanguage
{
    English,
    German
};

/// The platform's name of the language: "English", "German".
std::string_view SystemLanguageName(SystemLanguage language);

/// Language of a POSIX locale name: German for "de" alone or followed by "_", ".", "@" or "-" (any case:
/// "de_DE.UTF-8", "de_AT", "de"), English for everything else ("C", "POSIX", "en_US", "fr_FR", "", "dev").
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

/// Language from the environment, in POSIX precedence for messages: the first non-empty of LC_ALL, LC_MESSAGES,
/// LANG.
SystemLanguage SystemLanguageFromEnvironment(const EnvironmentLookup& environment);

} // namespace korveld::engine
