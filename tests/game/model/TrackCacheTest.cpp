/*
 * Checks a cache of track texts that counts uses, drops its least used entries when it is too
 * large and saves itself as one string. Set and Get fill and read it, Serialize and Deserialize
 * convert it to and from comma-separated records ended by semicolons, and trimming runs either
 * directly or as part of Serialize. The trimming tests load chosen use counts through the text
 * form, then look at which entries are left.
 */
#include "game/model/TrackCache.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

struct Seed
{
    std::string id;
    int uses;
    bool bookmarked;
};

// Goes through Deserialize because Set starts an entry at 0 uses, so chosen counts are easiest to
// bring in as text. The seed a, 5, false becomes the record a,5,False,DATAa;.
TrackCache MakeCache(const std::vector<Seed>& seeds)
{
    TrackCache cache;
    std::string text;
    for (const Seed& s : seeds)
    {
        text += s.id + "," + std::to_string(s.uses) + "," + (s.bookmarked ? "True" : "False") + ",DATA" + s.id + ";";
    }
    EXPECT_EQ(cache.Deserialize(text), 0);
    return cache;
}

std::vector<std::string> Ids(const TrackCache& cache)
{
    std::vector<std::string> ids;
    for (const TrackCache::Item& item : cache.Data())
    {
        ids.push_back(item.Id);
    }
    return ids;
}

// Which of several equally used entries survives depends on how the sort swaps them. In the second
// case swapping a with c gives c, b, a; a stable sort would give c, a, b and keep b instead. The
// survivors stay in their original order, not in sorted order.
TEST(TrackCacheTest, TrimFollowsTheExchangeSortAmongEquallyUsedEntries)
{
    struct Case
    {
        const char* name;
        std::vector<Seed> seeds;
        int max;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        // Sorted (b 1, c 1, a 5): b, the first entry with 1 use, goes.
        {"5 1 1 to 2", {{"a", 5, false}, {"b", 1, false}, {"c", 1, false}}, 2, {"a", "c"}},
        // Sorted (c 1, b 2, a 2): c and b go, a stays.
        {"2 2 1 to 1", {{"a", 2, false}, {"b", 2, false}, {"c", 1, false}}, 1, {"a"}},
        {"already small", {{"a", 0, false}, {"b", 0, false}}, 2, {"a", "b"}},
        // Bookmarked entries stay while they fit.
        {"bookmarks stay", {{"a", 9, false}, {"b", 0, true}, {"c", 1, false}}, 2, {"a", "b"}},
        // Too many bookmarks: the least used bookmarks and every other entry go.
        {"too many bookmarks", {{"a", 9, false}, {"b", 3, true}, {"c", 1, true}, {"d", 2, true}}, 2, {"b", "d"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackCache cache = MakeCache(c.seeds);
        cache.Trim(c.max);
        EXPECT_EQ(Ids(cache), c.kept);
    }
}

TEST(TrackCacheTest, SerializeTrimsLargeCachesKeepingTheMostUsed)
{
    // The bookmarks have the low positions and so the low use counts, which sets bookmark priority
    // against use count. With 1100 bookmarks, uses 0 to 99 are dropped and no other entry is left,
    // shown as -1. With 900, the 100 free places go to uses 1100 to 1199.
    struct Case
    {
        int bookmarked;
        int keptBookmarked;
        int minBookmarkedUses;
        int minOtherUses;
    };
    // 1200 entries whose uses equal their position, the first `bookmarked` of them bookmarked.
    const Case cases[] = {
        {1100, 1000, 100, -1}, // only the 1000 most used bookmarks stay
        {900, 900, 0, 1100},   // every bookmark and the 100 most used others
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bookmarked);
        std::vector<Seed> seeds;
        for (int i = 0; i < 1200; ++i)
        {
            seeds.push_back({"t" + std::to_string(i), i, i < c.bookmarked});
        }
        TrackCache cache = MakeCache(seeds);
        (void)cache.Serialize();
        // Serialize shortens the cache itself, not only the text it returns.
        EXPECT_EQ(cache.Count(), 1000);
        int bookmarked = 0;
        int minBookmarked = 1 << 30;
        int minOther = -1;
        for (const TrackCache::Item& item : cache.Data())
        {
            if (item.Bookmarked)
            {
                ++bookmarked;
                minBookmarked = std::min(minBookmarked, item.Uses);
            }
            else
            {
                minOther = minOther < 0 ? item.Uses : std::min(minOther, item.Uses);
            }
        }
        EXPECT_EQ(bookmarked, c.keptBookmarked);
        EXPECT_EQ(minBookmarked, c.minBookmarkedUses);
        EXPECT_EQ(minOther, c.minOtherUses);
    }
}

TEST(TrackCacheTest, GetCountsUsesAndChecksTheHash)
{
    TrackCache cache;
    cache.Set("abc", "QUJD", false);
    // The hash covers the stored text as it is, not the bytes its Base64 form stands for.
    const std::string hash = TrackCache::GetMd5Hash("QUJD");
    ASSERT_EQ(hash.size(), 32u);
    for (char c : hash)
    {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
    std::string lower = hash;
    for (char& c : lower)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    // A server hash in lower case must match the local upper-case one, and an empty server hash
    // skips the comparison.
    EXPECT_EQ(cache.Get("abc", lower), "QUJD");
    EXPECT_EQ(cache.Get("abc", ""), "QUJD");
    LogCapture log;
    EXPECT_EQ(cache.Get("abc", "00000000000000000000000000000000"), "");
    EXPECT_TRUE(
        log.HasLine(LogLevel::Warning, "server hash 00000000000000000000000000000000 does not match local hash " +
                                           hash + " for track abc"));
    EXPECT_EQ(cache.Find("abc")->Uses, 3); // every call, matching or not
    // An unknown id gives the same empty string as a hash mismatch, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(cache.Get("missing", ""), "");
}

TEST(TrackCacheTest, Md5IsUpperCaseHexOfTheAsciiBytes)
{
    EXPECT_EQ(TrackCache::GetMd5Hash(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(TrackCache::GetMd5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(TrackCacheTest, SetReplacesInPlaceAndResetsUses)
{
    TrackCache cache;
    cache.Set("a", "AAAA", false);
    cache.Set("b", "BBBB", false);
    (void)cache.Get("a", "");
    // Replacing a keeps its place before b, but the one use counted by Get is lost and the flag
    // takes the new value.
    cache.Set("a", "CCCC", true);
    EXPECT_EQ(cache.Serialize(), "a,0,True,CCCC;b,0,False,BBBB;");
    cache.Remove("a");
    EXPECT_EQ(cache.Serialize(), "b,0,False,BBBB;");
    cache.Clear();
    EXPECT_EQ(cache.Serialize(), "");
}

TEST(TrackCacheTest, TextForm)
{
    TrackCache cache;
    cache.Set("abc", "QUJD", false);
    (void)cache.Get("abc", "");
    (void)cache.Get("abc", "");
    const std::string text = cache.Serialize();
    EXPECT_EQ(text, "abc,2,False,QUJD;");

    TrackCache again;
    EXPECT_EQ(again.Deserialize(text), 0);
    EXPECT_EQ(again.Serialize(), text);

    // Loading replaces the old content, so abc is gone. A record with three fields has no flag and
    // loads as not bookmarked.
    EXPECT_EQ(again.Deserialize("x,3,DATA;"), 0);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Data()[0].Uses, 3);
    EXPECT_FALSE(again.Data()[0].Bookmarked);
    EXPECT_EQ(again.Data()[0].Data, "DATA");

    // The record y has too few fields and is dropped without being counted as damaged.
    EXPECT_EQ(again.Deserialize("x,3,true,DATA;y;"), 0);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_TRUE(again.Data()[0].Bookmarked);
    // Case and surrounding spaces do not matter when the flag is read.
    EXPECT_EQ(again.Deserialize("x,3, FALSE ,DATA;"), 0);
    EXPECT_FALSE(again.Data()[0].Bookmarked);
}

TEST(TrackCacheTest, DamagedRecordsAreSkippedAndTheRestLoads)
{
    struct Case
    {
        const char* name;
        std::string bad;
    };
    const Case cases[] = {
        {"uses not a number", "b,two,False,BBBB"},
        {"uses with a decimal point", "b,2.5,False,BBBB"},
        {"flag neither True nor False", "b,2,yes,BBBB"},
        {"repeated id", "a,4,False,BBBB"},
        {"empty id", ",4,False,BBBB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackCache cache;
        LogCapture log;
        // The bad record sits between two good ones, so loading has to carry on after it. For a
        // repeated id the first record wins.
        EXPECT_EQ(cache.Deserialize("a,1,False,AAAA;" + c.bad + ";c,3,True,CCCC;"), 1);
        EXPECT_EQ(Ids(cache), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
        // The next save writes only the good records.
        EXPECT_EQ(cache.Serialize(), "a,1,False,AAAA;c,3,True,CCCC;");
    }
}

TEST(TrackCacheTest, TextsThatWouldBreakTheRecordsAreNotStored)
{
    TrackCache cache;
    LogCapture log;
    // A comma in the id or a semicolon in the data would be read back as a separator, and a record
    // with an empty id is skipped on load, so Set refuses all three.
    cache.Set("a,b", "AAAA", false);
    cache.Set("c", "AA;AA", false);
    cache.Set("", "AAAA", false);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

} // namespace
} // namespace korveld
