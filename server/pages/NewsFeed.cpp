/*
 * Turns the news JSON into one RSS document, appending item after item to a string in the order
 * given. Plain fields are XML-escaped, while the HTML content is built from escaped parts and then
 * wrapped in CDATA. An entry that is not an object is left out, and with no usable entries the
 * result is a channel without items.
 */
#include "server/pages/NewsFeed.h"

#include "server/store/TextUtil.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace korveld::server
{

namespace
{

std::string Rfc822(std::int64_t ms)
{
    // Whole seconds are enough for this format: 1500 ms becomes 1 s, written "Thu, 01 Jan 1970
    // 00:00:01 GMT". The day and month names come from the tables below, so the process locale
    // cannot change them.
    const std::time_t time = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&time, &parts);
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[parts.tm_wday], parts.tm_mday,
                  MONTHS[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

/// CDATA cannot hold "]]>": split it where it occurs.
std::string Cdata(const std::string& text)
{
    std::string out = "<![CDATA[";
    std::size_t start = 0;
    // The cut falls between "]]" and ">". For "a]]>b" the match is at 1, so 1 - 0 + 2 = 3
    // characters ("a]]") close the first section and ">b" opens the next; the reader joins them
    // back to the same text.
    for (std::size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", start))
    {
        out += text.substr(start, at - start + 2) + "]]><![CDATA[";
        start = at + 2;
    }
    return out + text.substr(start) + "]]>";
}

} // namespace

std::string NewsFeed::Rss(const nlohmann::json& news, const std::string& publicUrl)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n"
                      "<channel>\n<title>Korveld news</title>\n<link>" +
                      TextUtil::XmlEscape(publicUrl) +
                      "/news/rss</link>\n<description>News from the slopes of Korveld</description>\n";
    const nlohmann::json items = news.is_object() ? news.value("items", nlohmann::json::array()) : nlohmann::json();
    int index = 0;
    for (const nlohmann::json& item : items)
    {
        // `value` throws on anything but an object, so other entries are passed over before it is
        // called.
        if (!item.is_object())
        {
            continue;
        }
        const std::string title = item.value("title", "");
        const std::string text = item.value("text", "");
        const std::string link = item.value("link", "");
        const std::string image = item.value("image", "");
        std::string content = "<p>" + TextUtil::XmlEscape(text) + "</p>";
        if (!image.empty())
        {
            const std::string img =
                "<img src=\"" + TextUtil::XmlEscape(publicUrl + "/news/images/" + image) + "\" alt=\"\"/>";
            // A link without an image does not appear in the content, only in the item's own link
            // element.
            content += link.empty() ? img : "<a href=\"" + TextUtil::XmlEscape(link) + "\">" + img + "</a>";
        }
        xml += "<item>\n<title>" + TextUtil::XmlEscape(title) + "</title>\n";
        if (!link.empty())
        {
            xml += "<link>" + TextUtil::XmlEscape(link) + "</link>\n";
        }
        // Counts the items written, from 0, so a skipped entry leaves no gap.
        xml += "<guid isPermaLink=\"false\">korveld-news-" + std::to_string(index++) + "</guid>\n";
        // The type of the default decides the type read: `0ll` keeps 64 bits, where a plain 0
        // would cut millisecond times down to int. An item without a time gets the epoch.
        xml += "<pubDate>" + Rfc822(item.value("time_ms", 0ll)) + "</pubDate>\n";
        xml += "<description>" + TextUtil::XmlEscape(text) + "</description>\n";
        xml += "<content:encoded>" + Cdata(content) + "</content:encoded>\n</item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

} // namespace korveld::server
