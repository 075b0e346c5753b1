/*
 * Turns the text of an RSS feed into news items with pugixml. Parse finds the channel and makes
 * one entry per "item" element, taking the title as text and handing the markup inside "encoded"
 * to ReadContent, which parses it as a second document for the link, the picture address and the
 * first paragraph. A fault in the feed itself fails the call, while a fault in one item's markup
 * is logged and the remaining items are still read.
 */
#include "game/backend/controllers/NewsFeedReader.h"

#include "engine/core/Log.h"

#include <pugixml.hpp>

#include <string>

namespace korveld
{

namespace
{
/// Elements and text only: no document type node, no processing instructions, no comments; entities are the
/// predefined ones and character references.
constexpr unsigned int PARSE_OPTIONS = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute |
                                       pugi::parse_eol;

// Drops a namespace prefix: "content:encoded" gives "encoded". The view points into the document's
// memory and is valid only while that document lives.
std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

/// The first child element of that local name, or an empty node.
pugi::xml_node ChildByLocalName(const pugi::xml_node& parent, std::string_view localName)
{
    // Compared by local name, since pugixml's own child() matches the name with its prefix.
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_element && LocalName(child) == localName)
        {
            return child;
        }
    }
    return {};
}

/// The text of every text and character-data node below `node`, in document order.
std::string InnerText(const pugi::xml_node& node)
{
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        {
            text += child.value();
        }
        else if (child.type() == pugi::node_element)
        {
            // Nested elements add their text in place: "<p>Big <b>snow</b> day</p>" gives "Big
            // snow day". Text nodes of white space alone are not kept by these parse options.
            text += InnerText(child);
        }
    }
    return text;
}
} // namespace

engine::Result<void> NewsFeedReader::ReadContent(std::string_view html, NewsBlock& item)
{
    // The wrapper gives elements that stand side by side one root, so the loop below meets them as
    // its children. Without it, document_element() would be the first of them alone.
    const std::string wrapped = "<html> " + std::string(html) + " </html>";
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(wrapped.data(), wrapped.size(), PARSE_OPTIONS);
    if (!parsed)
    {
        // The markup must be well-formed XML: an unclosed "<br>" inside a paragraph ends here,
        // before any field is set.
        return engine::Result<void>::Fail(parsed.description());
    }
    for (pugi::xml_node child = document.document_element().first_child(); child; child = child.next_sibling())
    {
        if (child.type() != pugi::node_element)
        {
            continue;
        }
        const std::string_view name = LocalName(child);
        if (name == "a")
        {
            if (pugi::xml_attribute href = child.attribute("href"))
            {
                // A later link replaces an earlier one, and pictures likewise, whereas Text keeps
                // the first paragraph that has any. Only links directly under the wrapper count,
                // not those inside a paragraph.
                item.ContentUrl = href.value();
            }
            for (pugi::xml_node image = child.first_child(); image; image = image.next_sibling())
            {
                if (image.type() != pugi::node_element || LocalName(image) != "img")
                {
                    continue;
                }
                pugi::xml_attribute source = image.attribute("src");
                if (!source)
                {
                    // ContentUrl may already be set at this point; elements after this link are
                    // not read.
                    return engine::Result<void>::Fail("image without src");
                }
                item.ImageUrl = source.value();
            }
        }
        else if (name == "p" && item.Text.empty())
        {
            item.Text = InnerText(child);
        }
    }
    return engine::Result<void>::Ok();
}

engine::Result<std::vector<NewsBlock>> NewsFeedReader::Parse(std::string_view feed)
{
    using R = engine::Result<std::vector<NewsBlock>>;
    // Checked before load_buffer, which makes its own copy of the text.
    if (feed.size() > MAX_FEED_BYTES)
    {
        engine::Log::Error("could not parse xml, error = feed too large");
        return R::Fail("feed too large");
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(feed.data(), feed.size(), PARSE_OPTIONS);
    if (!parsed)
    {
        engine::Log::Error(std::string("could not parse xml, error = ") + parsed.description());
        return R::Fail(parsed.description());
    }
    // "rss" and then "channel", each among the children of the node found for the previous name; a name that is
    // missing is skipped, except the last.
    pugi::xml_node channel = document;
    // Holds the result of the last name only. A document whose top element is "channel" passes:
    // "rss" is not found, the search stays at the document, and "channel" is found there. An "rss"
    // without a channel fails.
    bool found = false;
    for (std::string_view name : {std::string_view("rss"), std::string_view("channel")})
    {
        pugi::xml_node next = ChildByLocalName(channel, name);
        found = static_cast<bool>(next);
        if (found)
        {
            channel = next;
        }
    }
    if (!found)
    {
        engine::Log::Error("could not parse xml, error = no channel");
        return R::Fail("no channel");
    }
    std::vector<NewsBlock> items;
    for (pugi::xml_node child = channel.first_child(); child; child = child.next_sibling())
    {
        // Items beyond the limit are left out without failing the feed.
        if (items.size() >= MAX_ITEMS)
        {
            break;
        }
        if (child.type() != pugi::node_element || LocalName(child) != "item")
        {
            continue;
        }
        // Added before its fields are read, so an item without title or content still appears,
        // with those fields empty. The reference stays valid because nothing else is added until
        // its fields are done.
        NewsBlock& item = items.emplace_back();
        for (pugi::xml_node field = child.first_child(); field; field = field.next_sibling())
        {
            if (field.type() != pugi::node_element)
            {
                continue;
            }
            const std::string_view name = LocalName(field);
            if (name == "title")
            {
                item.Title = InnerText(field);
            }
            else if (name == "encoded")
            {
                // A fault ends the reading of this content only; the item keeps what was read.
                if (auto read = ReadContent(InnerText(field), item); !read)
                {
                    engine::Log::Error("exception: " + read.Error());
                }
            }
        }
    }
    // A channel without items is a success with an empty list, which then replaces the previous
    // news in FetchNews.
    return R::Ok(std::move(items));
}

} // namespace korveld
