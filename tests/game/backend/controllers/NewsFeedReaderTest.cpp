// The news feed reader: items, their content, the item limit, and documents that must not expand entities.
#include "game/backend/controllers/NewsFeedReader.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;

// Builds small RSS documents in memory and checks what NewsFeedReader::Parse makes of them. Item
// wraps a title and a piece of HTML, Feed joins such items into a complete document, and each test
// hands the text to Parse. The result tests as true on success and then gives the news blocks in
// feed order; otherwise it carries an error. The tests share no state, so each one can be read and
// changed alone.
std::string Item(const std::string& title, const std::string& content)
{
    // The title goes in as raw XML, so a caller has to escape it, as "Plain &amp; simple" does.
    // The content sits in CDATA and may hold markup, but not "]]>", which would end the section
    // early.
    return "<item><title>" + title + "</title><content:encoded><![CDATA[" + content +
           "]]></content:encoded><link>ignored</link></item>";
}

std::string Feed(const std::string& items)
{
    // The content namespace has to be declared here because Item uses the "content:" prefix. The
    // channel has a title of its own, "News", which must not turn up as an item.
    return R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" )"
           R"(xmlns:content="http://purl.org/rss/1.0/modules/content/"><channel><title>News</title>)" +
           items + "</channel></rss>";
}

TEST(NewsFeedReaderTest, ItemsCarryTitleFirstParagraphLinkAndPicture)
{
    const auto items = NewsFeedReader::Parse(Feed(
        Item("Season opens", R"(<p>The <b>lifts</b> run.</p><a href="inapp:track:trackid=t1"><img src="https://x/n1.png"/></a>)") +
        Item("Two paragraphs", "<p>First</p><p>Second</p>") + Item("Plain &amp; simple", "")));
    ASSERT_TRUE(items) << items.Error();
    ASSERT_EQ(items.Value().size(), 3u);
    const NewsBlock& first = items.Value()[0];
    EXPECT_EQ(first.Title, "Season opens");
    // Inline markup is flattened: "The ", "lifts" from the bold element and " run." join into one
    // text.
    EXPECT_EQ(first.Text, "The lifts run.");
    // The address comes from the anchor in the content, not from the item's own link element,
    // which holds "ignored".
    EXPECT_EQ(first.ContentUrl, "inapp:track:trackid=t1");
    EXPECT_EQ(first.ImageUrl, "https://x/n1.png");
    EXPECT_TRUE(first.LinkText.empty() && first.LinkUrl.empty());
    EXPECT_EQ(items.Value()[1].Text, "First");
    // An item with empty content still takes its place in the list, and its title arrives with the
    // entity decoded.
    EXPECT_EQ(items.Value()[2].Title, "Plain & simple");
}

TEST(NewsFeedReaderTest, AtMostSixItemsInFeedOrder)
{
    std::string items;
    // Eight items go in and six come out. Checking the first and the last title shows that items 7
    // and 8 are the ones dropped.
    for (int i = 1; i <= 8; ++i)
    {
        items += Item("News " + std::to_string(i), "<p>x</p>");
    }
    const auto read = NewsFeedReader::Parse(Feed(items));
    ASSERT_TRUE(read);
    ASSERT_EQ(read.Value().size(), 6u);
    EXPECT_EQ(read.Value()[0].Title, "News 1");
    EXPECT_EQ(read.Value()[5].Title, "News 6");
}

TEST(NewsFeedReaderTest, ABrokenItemKeepsWhatWasReadAndTheOthersStay)
{
    LogCapture log;
    // Three degrees of damage: an image without "src" after a good paragraph and link, content
    // whose open tags make it malformed XML, and an intact item. Each yields a block, so the size
    // stays 3.
    const auto read = NewsFeedReader::Parse(Feed(Item("Broken", "<p>Kept</p><a href=\"u\"><img alt=\"no source\"/></a>") +
                                                 Item("Not XML", "<p>open <br> never closed") +
                                                 Item("Fine", "<p>ok</p>")));
    ASSERT_TRUE(read);
    ASSERT_EQ(read.Value().size(), 3u);
    EXPECT_EQ(read.Value()[0].Text, "Kept");
    EXPECT_EQ(read.Value()[0].ContentUrl, "u");
    EXPECT_TRUE(read.Value()[0].ImageUrl.empty());
    EXPECT_TRUE(read.Value()[1].Text.empty());
    EXPECT_EQ(read.Value()[2].Text, "ok");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "exception: image without src"));
}

TEST(NewsFeedReaderTest, DocumentsThatAreNoFeedAreErrors)
{
    // In turn: elements left open, plain text, a root without a channel, and an empty document.
    for (const std::string& text : {std::string("<rss><channel><item>"), std::string("not xml at all"),
                                    std::string("<rss><nochannel/></rss>"), std::string()})
    {
        EXPECT_FALSE(NewsFeedReader::Parse(text)) << text;
    }
    // "rss" may be missing; "channel" may not.
    const auto bare = NewsFeedReader::Parse("<channel><item><title>T</title></item></channel>");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare.Value().at(0).Title, "T");
}

TEST(NewsFeedReaderTest, DeclaredEntitiesAreNeverExpanded)
{
    // An external entity and an entity bomb: neither may reach the text nor take time.
    const std::string external = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY xxe SYSTEM "file:///etc/passwd">]>)"
                                 R"(<rss><channel><item><title>&xxe;</title></item></channel></rss>)";
    std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa">)";
    // Defines b to j, each as ten references to the entity before it. With a at 10 characters, b
    // stands for 100 and j for 10^10, while the document itself stays small.
    for (int level = 1; level < 10; ++level)
    {
        bomb += "<!ENTITY " + std::string(1, static_cast<char>('a' + level)) + " \"";
        for (int i = 0; i < 10; ++i)
        {
            bomb += "&" + std::string(1, static_cast<char>('a' + level - 1)) + ";";
        }
        bomb += "\">";
    }
    bomb += "]><rss><channel><item><title>&j;</title></item></channel></rss>";
    for (const std::string& text : {external, bomb})
    {
        const auto read = NewsFeedReader::Parse(text);
        ASSERT_TRUE(read) << read.Error();
        ASSERT_EQ(read.Value().size(), 1u);
        const std::string& title = read.Value()[0].Title;
        // Eight bytes leave room for an unexpanded "&xxe;" (5) or "&j;" (3), yet not for a single
        // expanded a (10).
        EXPECT_LT(title.size(), 8u) << "expanded to " << title.size() << " bytes";
        EXPECT_EQ(title.find("root:"), std::string::npos);
    }
}

} // namespace
} // namespace korveld
