#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace korveld::server
{

/// The news feed: RSS 2.0 with the content module, newest item first. Each item's content:encoded holds a
/// paragraph with its text and, when it has a link, the link around its image, as well-formed XML (the game
/// reads it as XML).
class NewsFeed
{
public:
    /// `news` is {"items": [{"title", "text", "image", "link", "time_ms"}]}; images are served under
    /// `publicUrl`/news/images/.
    static std::string Rss(const nlohmann::json& news, const std::string& publicUrl);
};

} // namespace korveld::server
