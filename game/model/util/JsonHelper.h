#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korveld
{

/// Shallow reader of the JSON texts the game server answers (RPC replies, stored objects, HTTP replies).
///
/// One object becomes an ordered table from key to the text of its value; nested objects and arrays stay text
/// until a caller parses them in turn. The text of a value is:
/// - a string: its content, unescaped and without quotes ("a, b: {c}" comes back whole);
/// - a number: its text as written in the reply;
/// - true, false, null: "true", "false", "null";
/// - an object or array: its JSON text exactly as it stands in the reply.
/// The texts are checked against the full JSON grammar (strict: no trailing commas, comments or bad UTF-8), by
/// simdjson's parser; a number beyond double range is still a number and keeps its text. Text that is not
/// well-formed JSON gives an empty result and a warning (never an exception); the getters then answer their
/// defaults. When an object holds the same key twice the last value wins (in the first key's place).
class JsonHelper
{
public:
    /// Deepest nesting of arrays and objects accepted (deeper text is treated as malformed).
    static constexpr int MAX_DEPTH = 512;

    /// One parsed JSON object: keys compared exactly (case-sensitive), enumerated in the order of the text.
    class ParsedObject
    {
    public:
        /// Number of keys.
        std::size_t Count() const { return mDictionary.size(); }
        bool Contains(std::string_view key) const { return Find(key) != nullptr; }
        /// The pairs in text order.
        const std::vector<std::pair<std::string, std::string>>& Entries() const { return mDictionary; }
        /// The raw value text of `key`, or nullptr when missing.
        const std::string* Find(std::string_view key) const;

        /// Text: the default when the key is missing or the value is "null" (a JSON null or the string "null");
        /// otherwise the value, also when it is empty.
        std::string Get(std::string_view key, const std::string& defaultValue) const;
        std::string Get(std::string_view key, const char* defaultValue) const;
        /// A decimal integer (optional sign, no decimal point or exponent, surrounding blanks ignored) in 32-bit
        /// range; the default when missing or when the value does not parse.
        std::int32_t Get(std::string_view key, std::int32_t defaultValue) const;
        /// As the 32-bit getter, with 64-bit range.
        std::int64_t Get(std::string_view key, std::int64_t defaultValue) const;
        /// A floating-point number with a point as decimal separator, optional sign and exponent and no thousands
        /// separators; the default when missing, when it does not parse or when it is out of the finite range.
        double Get(std::string_view key, double defaultValue) const;
        /// True exactly for the values "1" and "true" (case-sensitive); false for any other present value
        /// ("null" and empty text included); the default when missing.
        bool Get(std::string_view key, bool defaultValue) const;

        /// The value of `key` parsed with `ParseJsonObjectArray`; empty when the key is missing.
        std::vector<ParsedObject> GetObjectArray(std::string_view key) const;

        /// Every pair as key + " = " + value, joined by ", ", in text order.
        std::string ToString() const;

        /// Adds a pair; an existing key gets the new value in its old place.
        void Set(std::string key, std::string value);
        /// Capacity hint for `count` keys.
        void Reserve(std::size_t count) { mDictionary.reserve(count); }

    private:
        static constexpr std::size_t INDEX_THRESHOLD = 24;

        std::optional<std::size_t> FindIndex(std::string_view key) const;
        static std::uint64_t KeyBit(std::string_view key);

        std::vector<std::pair<std::string, std::string>> mDictionary;
        /// Key to position in mDictionary, made once an object grows past INDEX_THRESHOLD keys (lookups only;
        /// never iterated). Shared between copies: it is rebuilt, never changed, when a copy adds keys.
        std::shared_ptr<std::unordered_map<std::string, std::size_t>> mIndex;
        /// One bit per key (KeyBit): a key whose bit is clear is not in the object, so most lookups and the
        /// duplicate check of every parsed member end without a scan.
        std::uint64_t mKeyBits = 0;
    };

    /// The JSON texts of the elements of an array as they stand (strings keep their quotes and escapes, objects
    /// their braces), or of the members of an object (each as `"key": value`). Empty for anything else, for
    /// malformed text and for an empty container.
    static std::vector<std::string> SplitJsonArray(std::string_view text);
    /// The members of an object text; empty for malformed text or a text that is not an object.
    static ParsedObject ParseJsonObject(std::string_view text);
    /// One `ParsedObject` per element of an array text (an element that is not an object gives an empty one, so
    /// indexes match the array's); empty for malformed text or a text that is not an array.
    static std::vector<ParsedObject> ParseJsonObjectArray(std::string_view text);
    /// The object carried as the string member "payload" of a reply object (`{"payload":"{...}"}`), parsed with
    /// `ParseJsonObject` (so empty when the payload is no object text); none when the reply is empty or malformed
    /// or has no string member "payload".
    static std::optional<ParsedObject> ParseHttpRequestReply(std::string_view reply);
};

} // namespace korveld
