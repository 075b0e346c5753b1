#include "game/model/util/JsonHelper.h"

#include "engine/core/Log.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace korveld
{

namespace
{

namespace od = simdjson::ondemand;
using simdjson::error_code;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlankOnly(std::string_view text)
{
    for (const char c : text)
    {
        if (!IsBlank(c))
        {
            return false;
        }
    }
    return true;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    std::size_t size = text.size();
    while (size > 0 && IsBlank(text[size - 1]))
    {
        --size;
    }
    return text.substr(0, size);
}

std::string_view TrimBlanks(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
    {
        ++first;
    }
    return TrimTrailingBlanks(text.substr(first));
}

bool HasBackslash(std::string_view text)
{
    return std::memchr(text.data(), '\\', text.size()) != nullptr;
}

/// The text of a key that holds no escape, read in place from just after its opening quote (the parser has
/// checked its bytes and found its closing quote); a null view when it holds a backslash and must be decoded.
std::string_view PlainKey(const char* afterQuote)
{
    const char* end = afterQuote;
    while (*end != '"')
    {
        if (*end == '\\')
        {
            return {};
        }
        ++end;
    }
    return std::string_view(afterQuote, static_cast<std::size_t>(end - afterQuote));
}

/// True for exactly the JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?. The parser hands
/// numbers over as raw tokens (any run of bytes up to the next structural character or blank), so the grammar is
/// checked here; a number beyond double range is still a number.
bool IsJsonNumber(std::string_view token)
{
    std::size_t i = 0;
    const std::size_t n = token.size();
    auto digits = [&]
    {
        const std::size_t start = i;
        while (i < n && token[i] >= '0' && token[i] <= '9')
        {
            ++i;
        }
        return i > start;
    };
    if (i < n && token[i] == '-')
    {
        ++i;
    }
    if (i < n && token[i] == '0')
    {
        ++i;
    }
    else if (!digits())
    {
        return false;
    }
    if (i < n && token[i] == '.')
    {
        ++i;
        if (!digits())
        {
            return false;
        }
    }
    if (i < n && (token[i] == 'e' || token[i] == 'E'))
    {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-'))
        {
            ++i;
        }
        if (!digits())
        {
            return false;
        }
    }
    return i == n;
}

/// The per-thread parser with a padded copy of the text: the parser reads up to SIMDJSON_PADDING bytes past the
/// end of its input, which a caller's string_view does not promise. Both keep their capacity between calls.
struct ThreadReader
{
    od::parser parser;
    std::vector<char> buffer;
    /// The members of the object being read, as views into the buffer or the parser's strings, so each object's
    /// table is allocated once at its final size.
    std::vector<std::pair<std::string_view, std::string_view>> members;
};

ThreadReader& Reader()
{
    thread_local ThreadReader reader;
    return reader;
}

/// One walk over a document: every value is checked fully (the parser itself checks only what is read), and the
/// texts the flat reader keeps are taken from the input.
class Walker
{
public:
    Walker(od::document& document, std::vector<std::pair<std::string_view, std::string_view>>& scratch)
        : mDocument(document), mMembers(scratch)
    {
    }

    /// Checks the value and answers its kept text: a string unescaped, a number or literal as written, an object
    /// or array as its JSON text exactly as it stands.
    bool ValueText(od::value value, std::string& out, bool& isString, int depth)
    {
        std::string_view text;
        if (!Value(value, depth, text, isString))
        {
            return false;
        }
        out.assign(text.data(), text.size());
        return true;
    }

    /// Reads the members of `object` into `into` (the last duplicate wins).
    bool Members(od::object object, JsonHelper::ParsedObject& into, int depth)
    {
        // The views point into the text or the parser's string buffer, which both last for the whole parse.
        mMembers.clear();
        if (!ForEachMember(object, depth,
                           [&](std::string_view, std::string_view key, std::string_view text, bool)
                           { mMembers.emplace_back(key, text); }))
        {
            return false;
        }
        into.Reserve(mMembers.size());
        for (const auto& [key, text] : mMembers)
        {
            into.Set(std::string(key), std::string(text));
        }
        return true;
    }

    /// Checks every member of `object`, calling `member(raw, key, text, isString)` for each: the member's text as
    /// it stands ("key": value), its unescaped key, and the value as the flat reader keeps it.
    template <class Member> bool ForEachMember(od::object object, int depth, Member&& member)
    {
        for (auto field : object)
        {
            od::field f;
            if (!Ok(std::move(field).get(f)))
            {
                return false;
            }
            const char* start = f.key().raw() - 1; // the opening quote of the key
            std::string_view key = PlainKey(f.key().raw());
            std::string_view text;
            bool isString = false;
            if ((key.data() == nullptr && !Ok(f.unescaped_key().get(key))) ||
                !Value(f.value(), depth + 1, text, isString))
            {
                return false;
            }
            member(std::string_view(start, static_cast<std::size_t>(mLastEnd - start)), key, text, isString);
        }
        return true;
    }

    /// Calls `element(value, depth)` for every element of `array`; `element` checks the value and answers whether
    /// it is well-formed.
    template <class Element> bool ForEachElement(od::array array, int depth, Element&& element)
    {
        for (auto item : array)
        {
            od::value value;
            if (!Ok(std::move(item).get(value)))
            {
                return false;
            }
            if (!element(value, depth + 1))
            {
                return false;
            }
        }
        return true;
    }

    /// Checks one element and answers its text as it stands (strings with their quotes and escapes).
    bool RawElement(od::value value, int depth, std::string_view& raw)
    {
        const char* start = value.raw_json_token().data();
        std::string_view text;
        bool isString = false;
        if (!Value(value, depth, text, isString))
        {
            return false;
        }
        raw = std::string_view(start, static_cast<std::size_t>(mLastEnd - start));
        return true;
    }

    /// Checks the root when it is not the container the caller wants (a scalar, or the other container kind).
    bool CheckRoot()
    {
        od::json_type type;
        if (!Ok(mDocument.type().get(type)))
        {
            return false;
        }
        if (type == od::json_type::object || type == od::json_type::array)
        {
            od::value root;
            std::string_view text;
            bool isString = false;
            return Ok(mDocument.get_value().get(root)) && Value(root, 0, text, isString);
        }
        switch (type)
        {
        case od::json_type::string:
        {
            std::string_view s;
            return Ok(mDocument.get_string().get(s));
        }
        case od::json_type::boolean:
        {
            bool b = false;
            return Ok(mDocument.get_bool().get(b));
        }
        case od::json_type::null:
        {
            bool isNull = false;
            return Ok(mDocument.is_null().get(isNull)) && (isNull || Fail(simdjson::N_ATOM_ERROR));
        }
        case od::json_type::number:
        {
            std::string_view token;
            return Ok(mDocument.raw_json_token().get(token)) &&
                   (IsJsonNumber(TrimBlanks(token)) || Fail(simdjson::NUMBER_ERROR));
        }
        default:
            return Fail(simdjson::TAPE_ERROR);
        }
    }

    /// After the root value: nothing but blanks may follow (the document has no location left).
    bool ExpectEnd()
    {
        return mDocument.current_location().error() == simdjson::OUT_OF_BOUNDS || Fail(simdjson::TRAILING_CONTENT);
    }

    bool Ok(error_code code) { return code == simdjson::SUCCESS || Fail(code); }
    bool Fail(error_code code)
    {
        if (mError == simdjson::SUCCESS)
        {
            mError = code;
            const char* base = mBase;
            auto location = mDocument.current_location();
            if (base != nullptr && location.error() == simdjson::SUCCESS)
            {
                mOffset = static_cast<std::size_t>(location.value_unsafe() - base);
            }
        }
        return false;
    }

    void SetBase(const char* base) { mBase = base; }
    /// The parser's message and the byte offset where it stopped.
    std::string Error() const
    {
        std::string text = simdjson::error_message(mError);
        if (mOffset != std::string::npos)
        {
            text += " at offset " + std::to_string(mOffset);
        }
        return text;
    }

private:
    /// Checks one value; `text` is what the flat reader keeps of it (valid until the next parse) and mLastEnd the
    /// end of the value in the input.
    bool Value(od::value value, int depth, std::string_view& text, bool& isString)
    {
        isString = false;
        if (depth >= JsonHelper::MAX_DEPTH)
        {
            return Fail(simdjson::DEPTH_ERROR);
        }
        od::json_type type;
        if (!Ok(value.type().get(type)))
        {
            return false;
        }
        const std::string_view token = value.raw_json_token();
        switch (type)
        {
        case od::json_type::string:
        {
            isString = true;
            const std::string_view quoted = TrimTrailingBlanks(token);
            mLastEnd = quoted.data() + quoted.size();
            // The parser checked every string's bytes (UTF-8, no raw control characters) when it indexed the
            // text; only escapes are left to check and decode, so a string without a backslash is its own text.
            // The string is still consumed (without decoding): the parser checks what follows a value only when
            // the value was read, and skips an unread one leniently.
            if (quoted.size() >= 2 && quoted.back() == '"' && !HasBackslash(quoted.substr(1, quoted.size() - 2)))
            {
                od::raw_json_string raw;
                text = quoted.substr(1, quoted.size() - 2);
                return Ok(value.get_raw_json_string().get(raw));
            }
            return Ok(value.get_string().get(text));
        }
        case od::json_type::number:
            text = TrimTrailingBlanks(token);
            mLastEnd = text.data() + text.size();
            return IsJsonNumber(text) || Fail(simdjson::NUMBER_ERROR);
        case od::json_type::boolean:
        {
            bool b = false;
            if (!Ok(value.get_bool().get(b)))
            {
                return false;
            }
            text = b ? "true" : "false";
            mLastEnd = token.data() + text.size();
            return true;
        }
        case od::json_type::null:
        {
            bool isNull = false;
            if (!Ok(value.is_null().get(isNull)) || (!isNull && !Fail(simdjson::N_ATOM_ERROR)))
            {
                return false;
            }
            text = "null";
            mLastEnd = token.data() + text.size();
            return true;
        }
        case od::json_type::object:
        {
            od::object object;
            if (!Ok(value.get_object().get(object)) || !CheckObject(object, depth))
            {
                return false;
            }
            return ContainerText(token.data(), text);
        }
        case od::json_type::array:
        {
            od::array array;
            if (!Ok(value.get_array().get(array)) || !CheckArray(array, depth))
            {
                return false;
            }
            return ContainerText(token.data(), text);
        }
        }
        return Fail(simdjson::TAPE_ERROR);
    }

    bool CheckObject(od::object object, int depth)
    {
        return ForEachMember(object, depth, [](std::string_view, std::string_view, std::string_view, bool) {});
    }

    bool CheckArray(od::array array, int depth)
    {
        return ForEachElement(array, depth,
                              [&](od::value child, int childDepth)
                              {
                                  std::string_view text;
                                  bool isString = false;
                                  return Value(child, childDepth, text, isString);
                              });
    }

    /// A container just walked: its text runs from its opening bracket to the blank-trimmed text before the token
    /// that follows it (a container is never the last token of a document the walker reads into).
    bool ContainerText(const char* start, std::string_view& text)
    {
        const char* next = nullptr;
        if (!Ok(mDocument.current_location().get(next)))
        {
            return false;
        }
        text = TrimTrailingBlanks(std::string_view(start, static_cast<std::size_t>(next - start)));
        mLastEnd = text.data() + text.size();
        return true;
    }

    od::document& mDocument;
    std::vector<std::pair<std::string_view, std::string_view>>& mMembers;
    const char* mBase = nullptr;
    const char* mLastEnd = nullptr;
    error_code mError = simdjson::SUCCESS;
    std::size_t mOffset = std::string::npos;
};

/// What a reader made of a document.
enum class EReadOutcome
{
    Read,
    /// Malformed: the walker holds the reason.
    Malformed,
    /// Well-formed, but its root is not what the caller reads (already logged).
    WrongRoot,
};

/// Runs `read(walker, document)` over the text; malformed text logs "Json: could not parse <what>: <reason>".
/// Answers whether the text was read.
template <class Read> bool Parse(std::string_view text, std::string_view what, Read&& read)
{
    ThreadReader& reader = Reader();
    reader.buffer.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(reader.buffer.data(), text.data(), text.size());
    std::memset(reader.buffer.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    od::document document;
    const error_code opened =
        reader.parser.iterate(reader.buffer.data(), text.size(), reader.buffer.size()).get(document);
    if (opened != simdjson::SUCCESS)
    {
        engine::Log::Warning("Json: could not parse " + std::string(what) + ": " + simdjson::error_message(opened));
        return false;
    }
    Walker walker(document, reader.members);
    walker.SetBase(reader.buffer.data());
    const EReadOutcome outcome = read(walker, document);
    if (outcome == EReadOutcome::WrongRoot)
    {
        return false;
    }
    if (outcome == EReadOutcome::Malformed || !walker.ExpectEnd())
    {
        engine::Log::Warning("Json: could not parse " + std::string(what) + ": " + walker.Error());
        return false;
    }
    return true;
}

EReadOutcome Outcome(bool read)
{
    return read ? EReadOutcome::Read : EReadOutcome::Malformed;
}

/// The root is not of the wanted kind: when the text is well-formed JSON, warns "text is not <what>"; otherwise
/// the walker holds why it is malformed.
EReadOutcome WrongRoot(Walker& walker, std::string_view what)
{
    if (walker.CheckRoot() && walker.ExpectEnd())
    {
        engine::Log::Warning("Json: text is not " + std::string(what));
        return EReadOutcome::WrongRoot;
    }
    return EReadOutcome::Malformed;
}

/// Root kind of a document, or none when the first token is no value.
std::optional<od::json_type> RootType(od::document& document)
{
    od::json_type type;
    if (document.type().get(type) != simdjson::SUCCESS)
    {
        return std::nullopt;
    }
    return type;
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

std::uint64_t JsonHelper::ParsedObject::KeyBit(std::string_view key)
{
    if (key.empty())
    {
        return 1;
    }
    const auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(key[i])); };
    const std::uint32_t mix = static_cast<std::uint32_t>(key.size()) * 0x9E3779B1u ^ at(0) * 0x85EBCA77u ^
                              at(key.size() - 1) * 0xC2B2AE3Du ^ at(key.size() / 2) * 0x27D4EB2Fu;
    return std::uint64_t{1} << (mix >> 26);
}

std::optional<std::size_t> JsonHelper::ParsedObject::FindIndex(std::string_view key) const
{
    if ((mKeyBits & KeyBit(key)) == 0)
    {
        return std::nullopt;
    }
    if (mIndex)
    {
        const auto it = mIndex->find(std::string(key));
        return it == mIndex->end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }
    // Every insert of a parsed member looks for a duplicate here, so the scan rejects on length and first byte
    // before comparing whole keys.
    const std::size_t size = key.size();
    const char first = size > 0 ? key.front() : '\0';
    for (std::size_t i = 0; i < mDictionary.size(); ++i)
    {
        const std::string& candidate = mDictionary[i].first;
        if (candidate.size() == size && (size == 0 || candidate.front() == first) && candidate == key)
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
    mKeyBits |= KeyBit(key);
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
    const bool ok =
        Parse(text, "a JSON array or object",
              [&](Walker& walker, od::document& document)
              {
                  const std::optional<od::json_type> type = RootType(document);
                  if (type == od::json_type::array)
                  {
                      od::array array;
                      return Outcome(walker.Ok(document.get_array().get(array)) &&
                                     walker.ForEachElement(array, 0,
                                                           [&](od::value value, int depth)
                                                           {
                                                               std::string_view raw;
                                                               if (!walker.RawElement(value, depth, raw))
                                                               {
                                                                   return false;
                                                               }
                                                               elements.emplace_back(raw);
                                                               return true;
                                                           }));
                  }
                  if (type == od::json_type::object)
                  {
                      // Members as "key": value, each as it stands in the text.
                      od::object object;
                      return Outcome(walker.Ok(document.get_object().get(object)) &&
                                     walker.ForEachMember(object, 0,
                                                          [&](std::string_view raw, std::string_view, std::string_view,
                                                              bool) { elements.emplace_back(raw); }));
                  }
                  return WrongRoot(walker, "a JSON array or object");
              });
    if (!ok)
    {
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
    const bool ok =
        Parse(text, "a JSON object",
              [&](Walker& walker, od::document& document)
              {
                  if (RootType(document) != od::json_type::object)
                  {
                      return WrongRoot(walker, "a JSON object");
                  }
                  od::object root;
                  return Outcome(walker.Ok(document.get_object().get(root)) && walker.Members(root, object, 0));
              });
    if (!ok)
    {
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
    const bool ok =
        Parse(text, "a JSON array",
              [&](Walker& walker, od::document& document)
              {
                  if (RootType(document) != od::json_type::array)
                  {
                      return WrongRoot(walker, "a JSON array");
                  }
                  od::array root;
                  return Outcome(walker.Ok(document.get_array().get(root)) &&
                                 walker.ForEachElement(root, 0,
                                                       [&](od::value value, int depth)
                                                       {
                                                           ParsedObject& element = objects.emplace_back();
                                                           od::json_type type;
                                                           if (!walker.Ok(value.type().get(type)))
                                                           {
                                                               return false;
                                                           }
                                                           if (type != od::json_type::object)
                                                           {
                                                               // Not an object: an empty one keeps the indexes aligned.
                                                               std::string ignored;
                                                               bool isString = false;
                                                               return walker.ValueText(value, ignored, isString, depth);
                                                           }
                                                           od::object object;
                                                           return walker.Ok(value.get_object().get(object)) &&
                                                                  walker.Members(object, element, depth);
                                                       }));
              });
    if (!ok)
    {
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
    std::optional<std::string> payload;
    bool isObject = true;
    const bool ok =
        Parse(reply, "the reply frame",
              [&](Walker& walker, od::document& document)
              {
                  if (RootType(document) != od::json_type::object)
                  {
                      isObject = false;
                      return Outcome(walker.CheckRoot());
                  }
                  od::object root;
                  return Outcome(walker.Ok(document.get_object().get(root)) &&
                                 walker.ForEachMember(
                                     root, 0,
                                     [&](std::string_view, std::string_view key, std::string_view text, bool isString)
                                     {
                                         if (key == "payload")
                                         {
                                             // The last duplicate wins, as for every object.
                                             payload = isString ? std::optional<std::string>(std::string(text))
                                                                : std::nullopt;
                                         }
                                     }));
              });
    if (!ok || !isObject || !payload)
    {
        return std::nullopt;
    }
    return ParseJsonObject(*payload);
}

} // namespace korveld
