/*
 * Holds track texts by id in insertion order, counts how often each is asked for, and uses the
 * counts to choose what goes when the list is cut down. Bookmarked tracks outlast the others.
 * Serialize trims before it writes, so saving can also shrink the cache in memory, and Deserialize
 * replaces the whole content. Set overwrites a known id and Deserialize skips repeats, which keeps
 * ids unique; Trim depends on that because it removes by id.
 */
#include "game/model/TrackCache.h"

#include "engine/core/Log.h"
#include "game/model/TextFields.h"
#include "game/model/util/Md5.h"

#include <algorithm>
#include <set>
#include <utility>

namespace korveld
{

namespace
{

constexpr std::string_view SEPARATORS = ",;";

std::string ToUpper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// A copy of the values Trim ranks by, so sorting leaves the order of mItems alone.
struct IdUses
{
    std::string id;
    std::int32_t uses = 0;
};

// Plain exchange sort by uses ascending: position i is compared with every later j and the two are swapped when
// j has strictly fewer uses. It is not stable, and which of equally used entries get trimmed depends on exactly this
// order, so it is kept as it is rather than replaced by std::sort.
void ExchangeSortByUses(std::vector<IdUses>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        for (std::size_t j = i + 1; j < list.size(); ++j)
        {
            // With a=2, b=2, c=1 the first swap exchanges a and c, giving c, b, a. The equal a and
            // b have changed places, so b is trimmed before a.
            if (list[j].uses < list[i].uses)
            {
                std::swap(list[i], list[j]);
            }
        }
    }
}

} // namespace

TrackCache::Item* TrackCache::FindMutable(std::string_view id)
{
    for (Item& item : mItems)
    {
        if (item.Id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

const TrackCache::Item* TrackCache::Find(std::string_view id) const
{
    for (const Item& item : mItems)
    {
        if (item.Id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

void TrackCache::Set(const std::string& id, const std::string& data, bool bookmarked)
{
    // Records are written unescaped, so a separator inside a value would cut the record in the
    // wrong place on reload. Empty data is accepted.
    KV_GUARD_VOID(!id.empty() && !textfields::ContainsAny(id, SEPARATORS) && !textfields::ContainsAny(data, SEPARATORS),
                  "track cache: refusing to store a track whose id is empty or whose id or data holds a record "
                  "separator");
    // Overwriting keeps the entry's place in the list but restarts its use count at 0.
    if (Item* existing = FindMutable(id))
    {
        *existing = Item{id, 0, bookmarked, data};
        return;
    }
    mItems.push_back(Item{id, 0, bookmarked, data});
}

std::string TrackCache::Get(const std::string& id, std::string_view hash)
{
    Item* item = FindMutable(id);
    if (item == nullptr)
    {
        // Callers cannot tell this from a hash mismatch or from a track stored with empty data;
        // all three give an empty string.
        return {};
    }
    // Counted before the hash test, so a lookup that ends in a mismatch still raises the track's
    // rank in Trim.
    ++item->Uses;
    if (hash.empty())
    {
        return item->Data;
    }
    const std::string local = GetMd5Hash(item->Data);
    // The local hash is upper-case hex, so the given one is raised first and its letter case does
    // not matter.
    if (ToUpper(hash) == local)
    {
        return item->Data;
    }
    engine::Log::Warning("server hash " + std::string(hash) + " does not match local hash " + local + " for track " +
                         id);
    return {};
}

std::string TrackCache::GetMd5Hash(std::string_view input)
{
    return Md5::HexUpper(input);
}

void TrackCache::Remove(std::string_view id)
{
    std::erase_if(mItems, [&](const Item& item) { return item.Id == id; });
}

void TrackCache::Trim(int maxEntries)
{
    // A negative limit empties the cache. It must not reach the size_t casts below, where it would
    // wrap to a huge number.
    if (maxEntries < 0)
    {
        maxEntries = 0;
    }
    if (Count() <= maxEntries)
    {
        return;
    }
    std::vector<IdUses> bookmarked;
    std::vector<IdUses> others;
    for (const Item& item : mItems)
    {
        (item.Bookmarked ? bookmarked : others).push_back(IdUses{item.Id, item.Uses});
    }

    std::set<std::string, std::less<>> removed;
    // The bookmarks alone exceed the limit: with 4 bookmarked, 2 others and a limit of 3, the
    // least used bookmark and both others go, leaving 3.
    if (static_cast<int>(bookmarked.size()) > maxEntries)
    {
        ExchangeSortByUses(bookmarked);
        const std::size_t excess = bookmarked.size() - static_cast<std::size_t>(maxEntries);
        for (std::size_t i = 0; i < excess; ++i)
        {
            removed.insert(bookmarked[i].id);
        }
        for (const IdUses& other : others)
        {
            removed.insert(other.id);
        }
    }
    else
    {
        ExchangeSortByUses(others);
        // Never more than others.size(), because the bookmarks fit the limit here: with 2
        // bookmarked, 3 others and a limit of 3, the two least used others go.
        const std::size_t excess = mItems.size() - static_cast<std::size_t>(maxEntries);
        for (std::size_t i = 0; i < excess; ++i)
        {
            removed.insert(others[i].id);
        }
    }
    // Erasing from mItems by id, rather than rebuilding it from the sorted lists, keeps the
    // survivors in insertion order.
    std::erase_if(mItems, [&](const Item& item) { return removed.contains(item.Id); });
}

std::string TrackCache::Serialize()
{
    Trim(MAX_SERIALIZED_ENTRIES);
    std::string text;
    for (const Item& item : mItems)
    {
        text += item.Id;
        text += ',';
        text += std::to_string(item.Uses);
        text += ',';
        text += item.Bookmarked ? "True" : "False";
        text += ',';
        text += item.Data;
        text += ';';
    }
    return text;
}

int TrackCache::Deserialize(std::string_view data)
{
    mItems.clear();
    // Ids seen so far; a set keeps the duplicate check linear-logarithmic for large damaged files.
    std::set<std::string_view> seen;
    int skipped = 0;
    int index = 0;
    auto skip = [&](const std::string& reason)
    {
        // The index also counts pieces that are no records, so the logged number is the zero-based
        // position in the text.
        engine::Log::Warning("track cache: skipping damaged record " + std::to_string(index) + ": " + reason);
        ++skipped;
    };
    for (std::string_view piece : textfields::Split(data, ';'))
    {
        const std::vector<std::string_view> fields = textfields::Split(piece, ',');
        if (fields.size() == 4 || fields.size() == 3)
        {
            const std::optional<std::int32_t> uses = textfields::ParseInt32(fields[1]);
            // A three-field record "id,uses,data" has no flag and loads as not bookmarked; the
            // data is the last field in both forms.
            const std::optional<bool> flag =
                fields.size() == 4 ? textfields::ParseBool(fields[2]) : std::optional<bool>(false);
            if (fields[0].empty())
            {
                skip("empty track id");
            }
            else if (!uses)
            {
                skip("use count is not a decimal integer");
            }
            else if (!flag)
            {
                skip("bookmark flag is neither True nor False");
            }
            else if (!seen.insert(fields[0]).second)
            {
                // The id enters the set after the other checks have passed, so a damaged record
                // does not block a later good one with the same id.
                skip("track id repeats an earlier record");
            }
            else
            {
                mItems.push_back(Item{std::string(fields[0]), *uses, *flag, std::string(fields.back())});
            }
        }
        // Pieces of any other field count (the empty piece after the last ";" among them) are not records.
        ++index;
    }
    return skipped;
}

} // namespace korveld
