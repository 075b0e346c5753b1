#pragma once

#include "engine/platform/SystemLanguage.h"
#include "engine/scene/Component.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{

/// The phrase table: every user-facing text is written in English in the code and translated through it.
/// A component of the first scene.
class TranslationDB : public engine::Component
{
public:
    enum class ELanguage : std::int32_t
    {
        English = 0,
        German = 1,
    };
    static constexpr std::size_t LANGUAGE_COUNT = 2;

    /// One phrase: its texts by ELanguage (absent entries allowed).
    struct Phrase
    {
        std::vector<std::optional<std::string>> Translations = std::vector<std::optional<std::string>>(LANGUAGE_COUNT);
    };

    KV_COMPONENT_CLONE(TranslationDB)
    std::string TypeName() const override { return "TranslationDB"; }

    /// The table; logs "could not find translationsDB" and answers null when absent. The dictionary is built
    /// once, when the table is first found.
    static TranslationDB* Get();
    /// `text` translated, or `text` itself when there is no table or the phrase has no text in the current
    /// language.
    static std::string Get(const std::string& text);
    static std::vector<std::string> Get(const std::vector<std::string>& texts);
    static void ResetInstance();

    /// The phrase's text in the current language (absent when the phrase lacks it), or `text` unchanged when no
    /// phrase has its key (line feeds count as blanks in keys).
    std::optional<std::string> Translate(const std::string& text);
    /// German for a German system, English for every other.
    void SetLanguage(engine::SystemLanguage systemLanguage);
    ELanguage Language() const { return mTargetLanguage; }
    /// "_de" for German, "_en" otherwise.
    std::string GetLocalizedFileSuffix() const;

    /// Builds the dictionary (done by Get on first find; public for tables built in code).
    void BuildDictionary();

    std::vector<Phrase> Phrases;

private:
    static std::string KeyOf(const std::string& text);

    std::map<std::string, std::size_t> mPhraseDict;
    ELanguage mTargetLanguage = ELanguage::English;
    bool mBuilt = false;
};

} // namespace korveld
