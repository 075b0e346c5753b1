#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

/// One item of the news feed.
class NewsBlock
{
public:
    std::string Title;
    std::string Text;
    std::string ImageUrl;
    /// The downloaded picture, or null.
    std::shared_ptr<engine::Texture2D> Image;
    std::string LinkText;
    std::string LinkUrl;
    std::string ContentUrl;
};

/// The news items, in feed order; the application state holds one.
class NewsList
{
public:
    std::vector<NewsBlock> Items;
};

} // namespace korveld
