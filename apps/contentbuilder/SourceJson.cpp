/*
 * Lets a build step read on past values of the wrong type: a failed read yields a fallback or
 * false and is recorded through Note, and Check, called after the reads, joins the records into
 * one error.
 */
#include "apps/contentbuilder/SourceJson.h"

namespace korveld::content
{

using nlohmann::json;

SourceJson::SourceJson(std::string file) : mFile(std::move(file)) {}

const json& SourceJson::List(const json& node, std::string_view key)
{
    // Static because a reference to it is returned and must outlive the call.
    static const json empty = json::array();
    if (!node.is_object())
    {
        Note(key, node, "an object holding it");
        return empty;
    }
    auto it = node.find(key);
    if (it == node.end())
        return empty;
    if (!it->is_array())
    {
        Note(key, *it, "a list");
        return empty;
    }
    return *it;
}

bool SourceJson::IsObject(const json& value, std::string_view what)
{
    if (value.is_object())
        return true;
    Note(what, value, "an object");
    return false;
}

void SourceJson::Note(std::string_view key, const json& value, std::string_view expected)
{
    // The count rises even when the text is dropped, so with ten mistakes Check names eight and
    // adds "and 2 more".
    if (++mCount <= MAX_LISTED)
        mMistakes.push_back("\"" + std::string(key) + "\" is " + std::string(engine::JsonFields::TypeName(value)) +
                            ", not " + std::string(expected));
}

engine::Result<void> SourceJson::Check() const
{
    if (mCount == 0)
        return engine::Result<void>::Ok();
    std::string text = mFile + ": ";
    for (std::size_t i = 0; i < mMistakes.size(); ++i)
        text += (i > 0 ? "; " : "") + mMistakes[i];
    if (mCount > mMistakes.size())
        text += "; and " + std::to_string(mCount - mMistakes.size()) + " more";
    return engine::Result<void>::Fail(text);
}

} // namespace korveld::content
