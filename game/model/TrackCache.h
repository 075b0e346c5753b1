#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// Encoded texts of courses already fetched, keyed by course id, kept while the server's hash still matches.
/// Entries keep insertion order (replacing an entry keeps its place); the text form and trimming follow it.
/// The text form is one record per entry, "id,uses,True|False,data;" with no escaping: ids and Base64 data never
/// hold "," or ";" (Set refuses texts that do).
class TrackCache
{
public:
    struct Item
    {
        /// Course id, equal to its key.
        std::string Id;
        /// How often the entry was asked for since it was stored.
        std::int32_t Uses = 0;
        bool Bookmarked = false;
        /// The course's encoded text.
        std::string Data;
    };

    /// Entries written by Serialize at most; the cache is trimmed to this many first.
    static constexpr int MAX_SERIALIZED_ENTRIES = 1000;

    /// Stores a new item (0 uses) for `id`, replacing any item of that id in place. An id or data holding "," or
    /// ";" would break the text form: it is logged and not stored.
    void Set(const std::string& id, const std::string& data, bool bookmarked);
    /// The cached text of `id`, or empty. Every call on a cached id adds 1 to its uses. With a non-empty `hash`
    /// the text is answered only when it matches the MD5 of the cached data (ignoring case); a mismatch is logged
    /// and answers empty, the entry staying cached.
    std::string Get(const std::string& id, std::string_view hash);
    /// MD5 of the bytes of `input` as 32 upper-case hexadecimal digits.
    static std::string GetMd5Hash(std::string_view input);
    void Remove(std::string_view id);
    void Clear() { mItems.clear(); }
    /// Shrinks the cache to at most `maxEntries` entries, keeping bookmarked and much-used entries first.
    void Trim(int maxEntries);

    /// Trims the cache to MAX_SERIALIZED_ENTRIES (changing it) and answers its text form.
    std::string Serialize();
    /// Replaces the content with the records of a text form (the older "id,uses,data;" records too). A damaged
    /// record (bad use count or flag, empty or repeated id) is logged and skipped; the records around it load.
    /// Answers the number of records skipped.
    int Deserialize(std::string_view data);

    /// The entries in cache order.
    const std::vector<Item>& Data() const { return mItems; }
    /// The entry of `id`, or null.
    const Item* Find(std::string_view id) const;
    int Count() const { return static_cast<int>(mItems.size()); }

private:
    Item* FindMutable(std::string_view id);

    std::vector<Item> mItems;
};

} // namespace korveld
