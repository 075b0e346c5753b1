#include "game/model/util/JsonHelper.h"

#include "engine/core/Log.h"
#include "game/model/util/JsonScanner.h"

#include <charconv>
#include <cmath>

namespace korveld
{

namespace
{

/// Typical member count of a server record; reserving it saves the early regrowth of each object's table.
constexpr std::size_t OBJECT_CAPACITY_HINT = 24;

bool IsBlankOnly(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void WarnMalformed(const JsonScanner& scanner, std::string_view what)
{
    engine::Log::Warning("Json: could not parse " + std::string(what) + ": " + scanner.Error());
}

/// Reads the members of the object at the scanner's position into `object` (the opening brace is next).
bool ReadObjectMembers(JsonScanner& scanner, JsonHelper::ParsedObject& object, int depth)
{
    if (depth >= JsonScanner::MAX_DEPTH)
    {
        return scanner.Fail("nesting too deep");
    }
    if (!scanner.Expect('{', "'{'"))
    {
        return false;
    }
    scanner.SkipWhitespace();
    if (scanner.TryConsume('}'))
    {
        return true;
    }
    std::string key;
    std::string value;
    bool isString = false;
    while (true)
    {
        scanner.SkipWhitespace();
        if (!scanner.ReadString(key))
        {
            return false;
        }
        scanner.SkipWhitespace();
        if (!scanner.Expect(':', "':'") || !scanner.ReadValueText(value, isString, depth + 1))
        {
            return false;
        }
        object.Set(std::move(key), std::move(value));
        key.clear();
        value.clear();
        scanner.SkipWhitespace();
        if (scanner.TryConsume('}'))
        {
            return true;
        }
        if (!scanner.Expect(',', "',' or '}'"))
        {
            return false;
        }
    }
}

/// Calls `element(scanner)` for every element of the array at the scanner's position; `element` must consume
/// exactly one value.
template <class Element> bool ForEachElement(JsonScanner& scanner, Element&& element)
{
    if (!scanner.Expect('[', "'['"))
    {
        return false;
    }
    scanner.SkipWhitespace();
    if (scanner.TryConsume(']'))
    {
        return true;
    }
    while (true)
    {
        scanner.SkipWhitespace();
        if (!element(scanner))
        {
            return false;
        }
        scanner.SkipWhitespace();
        if (scanner.TryConsume(']'))
        {
            return true;
        }
        if (!scanner.Expect(',', "',' or ']'"))
        {
            return false;
        }
    }
}

/// After the root value: only blanks may follow.
bool ExpectEnd(JsonScanner& scanner)
{
    scanner.SkipWhitespace();
    return scanner.AtEnd() || scanner.Fail("unexpected text after the value");
}

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
    {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

template <class T> std::optional<T> ParseInteger(std::string_view text)
{
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
        {
            return std::nullopt;
        }
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

/// For a decimal text out of double range: true when it is too small (negative exponent, or no exponent and no
/// non-zero digit before the point), false when it is too large.
bool IsUnderflow(std::string_view text)
{
    const std::size_t exponent = text.find_first_of("eE");
    if (exponent != std::string_view::npos)
    {
        return exponent + 1 < text.size() && text[exponent + 1] == '-';
    }
    const std::string_view integerPart = text.substr(0, text.find('.'));
    return integerPart.find_first_of("123456789") == std::string_view::npos;
}

} // namespace

std::optional<std::size_t> JsonHelper::ParsedObject::FindIndex(std::string_view key) const
{
    if (mIndex)
    {
        const auto it = mIndex->find(std::string(key));
        return it == mIndex->end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }
    for (std::size_t i = 0; i < mDictionary.size(); ++i)
    {
        if (mDictionary[i].first == key)
        {
            return i;
        }
    }
    return std::nullopt;
}

const std::string* JsonHelper::ParsedObject::Find(std::string_view key) const
{
    const std::optional<std::size_t> index = FindIndex(key);
    return index ? &mDictionary[*index].second : nullptr;
}

void JsonHelper::ParsedObject::Set(std::string key, std::string value)
{
    if (const std::optional<std::size_t> index = FindIndex(key))
    {
        mDictionary[*index].second = std::move(value);
        return;
    }
    mDictionary.emplace_back(std::move(key), std::move(value));
    if (mIndex)
    {
        if (mIndex.use_count() > 1)
        {
            mIndex = std::make_shared<std::unordered_map<std::string, std::size_t>>(*mIndex); // copy on write
        }
        mIndex->emplace(mDictionary.back().first, mDictionary.size() - 1);
    }
    else if (mDictionary.size() > INDEX_THRESHOLD)
    {
        mIndex = std::make_shared<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < mDictionary.size(); ++i)
        {
            mIndex->emplace(mDictionary[i].first, i);
        }
    }
}

std::string JsonHelper::ParsedObject::Get(std::string_view key, const std::string& defaultValue) const
{
    const std::string* value = Find(key);
    if (value == nullptr || *value == "null")
    {
        return defaultValue;
    }
    return *value;
}

std::string JsonHelper::ParsedObject::Get(std::string_view key, const char* defaultValue) const
{
    return Get(key, std::string(defaultValue == nullptr ? "" : defaultValue));
}

std::int32_t JsonHelper::ParsedObject::Get(std::string_view key, std::int32_t defaultValue) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
    {
        return defaultValue;
    }
    return ParseInteger<std::int32_t>(*value).value_or(defaultValue);
}

std::int64_t JsonHelper::ParsedObject::Get(std::string_view key, std::int64_t defaultValue) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
    {
        return defaultValue;
    }
    return ParseInteger<std::int64_t>(*value).value_or(defaultValue);
}

double JsonHelper::ParsedObject::Get(std::string_view key, double defaultValue) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
    {
        return defaultValue;
    }
    std::string_view text = TrimBlanks(*value);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
    }
    // from_chars also reads "inf", "nan" and hexadecimal-free forms only; restrict to plain decimal syntax so
    // words never parse as numbers.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
    {
        return defaultValue;
    }
    double result = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::general);
    if (end != text.data() + text.size())
    {
        return defaultValue;
    }
    if (error == std::errc::result_out_of_range)
    {
        // Underflow reads as zero, overflow as not a number.
        return IsUnderflow(text) ? (text.front() == '-' ? -0.0 : 0.0) : defaultValue;
    }
    if (error != std::errc() || !std::isfinite(result))
    {
        return defaultValue;
    }
    return result;
}

bool JsonHelper::ParsedObject::Get(std::string_view key, bool defaultValue) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
    {
        return defaultValue;
    }
    return *value == "1" || *value == "true";
}

std::vector<JsonHelper::ParsedObject> JsonHelper::ParsedObject::GetObjectArray(std::string_view key) const
{
    const std::string* value = Find(key);
    if (value == nullptr)
    {
        return {};
    }
    return ParseJsonObjectArray(*value);
}

std::string JsonHelper::ParsedObject::ToString() const
{
    std::string out;
    for (std::size_t i = 0; i < mDictionary.size(); ++i)
    {
        if (i > 0)
        {
            out.append(", ");
        }
        out.append(mDictionary[i].first).append(" = ").append(mDictionary[i].second);
    }
    return out;
}

std::vector<std::string> JsonHelper::SplitJsonArray(std::string_view text)
{
    std::vector<std::string> elements;
    if (IsBlankOnly(text))
    {
        return elements;
    }
    JsonScanner scanner(text);
    scanner.SkipWhitespace();
    bool ok = false;
    if (scanner.Peek() == '[')
    {
        ok = ForEachElement(scanner,
                            [&](JsonScanner& s)
                            {
                                const std::size_t start = s.Position();
                                if (!s.SkipValue(1))
                                {
                                    return false;
                                }
                                elements.emplace_back(s.Text().substr(start, s.Position() - start));
                                return true;
                            });
    }
    else if (scanner.Peek() == '{')
    {
        // Members as "key": value, each as it stands in the text.
        scanner.TryConsume('{');
        scanner.SkipWhitespace();
        ok = scanner.TryConsume('}');
        std::string key;
        while (!ok && !scanner.Failed())
        {
            scanner.SkipWhitespace();
            const std::size_t start = scanner.Position();
            if (!scanner.ReadString(key))
            {
                break;
            }
            scanner.SkipWhitespace();
            if (!scanner.Expect(':', "':'") || !scanner.SkipValue(1))
            {
                break;
            }
            elements.emplace_back(text.substr(start, scanner.Position() - start));
            scanner.SkipWhitespace();
            if (scanner.TryConsume('}'))
            {
                ok = true;
                break;
            }
            scanner.Expect(',', "',' or '}'");
        }
    }
    else
    {
        scanner.SkipValue();
        if (!scanner.Failed())
        {
            engine::Log::Warning("Json: text is not a JSON array or object");
            return {};
        }
    }
    if (!ok || !ExpectEnd(scanner))
    {
        WarnMalformed(scanner, "a JSON array or object");
        return {};
    }
    return elements;
}

JsonHelper::ParsedObject JsonHelper::ParseJsonObject(std::string_view text)
{
    ParsedObject object;
    if (IsBlankOnly(text))
    {
        return object;
    }
    JsonScanner scanner(text);
    scanner.SkipWhitespace();
    if (scanner.Peek() != '{')
    {
        if (scanner.SkipValue() && ExpectEnd(scanner))
        {
            engine::Log::Warning("Json: text is not a JSON object");
        }
        else
        {
            WarnMalformed(scanner, "a JSON object");
        }
        return {};
    }
    if (!ReadObjectMembers(scanner, object, 0) || !ExpectEnd(scanner))
    {
        WarnMalformed(scanner, "a JSON object");
        return {};
    }
    return object;
}

std::vector<JsonHelper::ParsedObject> JsonHelper::ParseJsonObjectArray(std::string_view text)
{
    std::vector<ParsedObject> objects;
    if (IsBlankOnly(text))
    {
        return objects;
    }
    JsonScanner scanner(text);
    scanner.SkipWhitespace();
    if (scanner.Peek() != '[')
    {
        if (scanner.SkipValue() && ExpectEnd(scanner))
        {
            engine::Log::Warning("Json: text is not a JSON array");
        }
        else
        {
            WarnMalformed(scanner, "a JSON array");
        }
        return {};
    }
    const bool ok =
        ForEachElement(scanner,
                       [&](JsonScanner& s)
                       {
                           ParsedObject& element = objects.emplace_back();
                           if (s.Peek() != '{')
                           {
                               return s.SkipValue(1); // not an object: an empty one keeps the indexes aligned
                           }
                           element.Reserve(OBJECT_CAPACITY_HINT);
                           return ReadObjectMembers(s, element, 1);
                       });
    if (!ok || !ExpectEnd(scanner))
    {
        WarnMalformed(scanner, "a JSON array");
        return {};
    }
    return objects;
}

std::optional<JsonHelper::ParsedObject> JsonHelper::ParseHttpRequestReply(std::string_view reply)
{
    if (IsBlankOnly(reply))
    {
        return std::nullopt;
    }
    // The frame is an object whose member "payload" is a JSON string holding the object text. A nested object or
    // any other value there is not the framed form.
    JsonScanner scanner(reply);
    scanner.SkipWhitespace();
    if (scanner.Peek() != '{')
    {
        if (!(scanner.SkipValue() && ExpectEnd(scanner)))
        {
            WarnMalformed(scanner, "the reply frame");
        }
        return std::nullopt;
    }
    std::optional<std::string> payload;
    scanner.TryConsume('{');
    scanner.SkipWhitespace();
    bool ok = scanner.TryConsume('}');
    std::string key;
    std::string value;
    while (!ok && !scanner.Failed())
    {
        scanner.SkipWhitespace();
        bool isString = false;
        if (!scanner.ReadString(key))
        {
            break;
        }
        scanner.SkipWhitespace();
        if (!scanner.Expect(':', "':'") || !scanner.ReadValueText(value, isString, 1))
        {
            break;
        }
        if (key == "payload")
        {
            // The last duplicate wins, as for every object.
            payload = isString ? std::optional<std::string>(std::move(value)) : std::nullopt;
        }
        scanner.SkipWhitespace();
        if (scanner.TryConsume('}'))
        {
            ok = true;
            break;
        }
        scanner.Expect(',', "',' or '}'");
    }
    if (!ok || !ExpectEnd(scanner))
    {
        WarnMalformed(scanner, "the reply frame");
        return std::nullopt;
    }
    if (!payload)
    {
        return std::nullopt;
    }
    return ParseJsonObject(*payload);
}

} // namespace korveld
