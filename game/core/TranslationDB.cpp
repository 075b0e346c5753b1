/*
 * Translates English phrases through a table that lives in the scene. BuildDictionary indexes the
 * phrases by their English text, and Translate finds a phrase there and picks its text in the
 * current language. The static Get functions locate the table first and fall back to the text they
 * were given. The dictionary stores indexes into Phrases, so it must be rebuilt when that list
 * changes.
 */
#include "game/core/TranslationDB.h"

#include "game/model/SceneCatalogue.h"

namespace korveld
{

namespace
{
engine::Handle<TranslationDB> gInstance;
}

TranslationDB* TranslationDB::Get()
{
    bool justFound = false;
    TranslationDB* db = FindSceneCatalogue(gInstance, "translationsDB", &justFound);
    // A table already built in code is not built again, which also keeps the language set on it.
    if (db != nullptr && !db->mBuilt)
    {
        db->BuildDictionary();
    }
    return db;
}

std::string TranslationDB::Get(const std::string& text)
{
    TranslationDB* db = Get();
    if (db == nullptr)
    {
        return text;
    }
    // A phrase without a text in the current language shows the code's English text rather than nothing.
    return db->Translate(text).value_or(text);
}

std::vector<std::string> TranslationDB::Get(const std::vector<std::string>& texts)
{
    TranslationDB* db = Get();
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& text : texts)
    {
        out.push_back(db == nullptr ? text : db->Translate(text).value_or(text));
    }
    return out;
}

void TranslationDB::ResetInstance()
{
    gInstance.Reset();
}

std::string TranslationDB::KeyOf(const std::string& text)
{
    std::string key = text;
    for (char& c : key)
    {
        // Only the key is changed: "Best\nTime" and "Best Time" find the same phrase, and the
        // translation keeps its own line breaks.
        if (c == '\n')
        {
            c = ' ';
        }
    }
    return key;
}

void TranslationDB::BuildDictionary()
{
    // Building puts the language back to English, so SetLanguage has to come afterwards.
    mTargetLanguage = ELanguage::English;
    mPhraseDict.clear();
    for (std::size_t i = 0; i < Phrases.size(); ++i)
    {
        Phrase& phrase = Phrases[i];
        // Brings the phrase to exactly one entry per language, because Translate indexes the list
        // without a bounds check. A phrase with only an English text gets an absent German one;
        // entries past the second are dropped.
        if (phrase.Translations.size() != LANGUAGE_COUNT)
        {
            Phrase fixed;
            for (std::size_t k = 0; k < phrase.Translations.size() && k < LANGUAGE_COUNT; ++k)
            {
                fixed.Translations[k] = phrase.Translations[k];
            }
            phrase = std::move(fixed);
        }
        // Phrases without an English text have no key.
        if (phrase.Translations[0].has_value())
        {
            // When two phrases have the same key, the later one wins.
            mPhraseDict[KeyOf(*phrase.Translations[0])] = i;
        }
    }
    mBuilt = true;
}

std::optional<std::string> TranslationDB::Translate(const std::string& text)
{
    if (!mBuilt)
    {
        BuildDictionary();
    }
    auto it = mPhraseDict.find(KeyOf(text));
    if (it == mPhraseDict.end())
    {
        return text;
    }
    // May be absent, unlike the result for an unknown phrase; the static Get functions then put
    // the English text in its place.
    return Phrases[it->second].Translations[static_cast<std::size_t>(mTargetLanguage)];
}

void TranslationDB::SetLanguage(engine::SystemLanguage systemLanguage)
{
    mTargetLanguage = systemLanguage == engine::SystemLanguage::German ? ELanguage::German : ELanguage::English;
}

std::string TranslationDB::GetLocalizedFileSuffix() const
{
    return mTargetLanguage == ELanguage::German ? "_de" : "_en";
}

} // namespace korveld
