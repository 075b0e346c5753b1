#pragma once

#include "engine/core/Result.h"
#include "game/model/NewsBlock.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace korveld
{

/// Reads the news feed, an RSS 2.0 document whose items carry their text, link and picture as HTML in a content
/// element ("content:encoded"), into news items: at most MAX_ITEMS, in feed order, each with its title, its first
/// paragraph, the address its link points to and the address of the picture inside the link.
///
/// The documents are read with pugixml, which processes no document type declaration and loads no external or
/// custom entity: only the five predefined entities and character references are expanded, so an entity
/// declared in the feed stays literal text.
class NewsFeedReader
{
public:
    /// Items read from one feed.
    static constexpr std::size_t MAX_ITEMS = 6;
    /// Largest feed document read.
    static constexpr std::size_t MAX_FEED_BYTES = 4u << 20;

    /// The items of a feed; an error when the text is not a well-formed XML document or holds no channel (the
    /// caller then keeps its previous news). An item whose content is not well-formed keeps what was read before
    /// the fault (logged).
    static engine::Result<std::vector<NewsBlock>> Parse(std::string_view feed);
    /// Fills `item` from the HTML of one item's content; an error (the fields read so far stay) when it is not
    /// well-formed or an image has no address.
    static engine::Result<void> ReadContent(std::string_view html, NewsBlock& item);
};

} // namespace korveld
