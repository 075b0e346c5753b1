#include "engine/net/UrlRedaction.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(UrlRedaction, CredentialsInAddressesAreReplacedAndNothingElse)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:password@cdn.example.org/bundles/x", "https://***@cdn.example.org/bundles/x"},
        {"http://token@127.0.0.1:7350/", "http://***@127.0.0.1:7350/"},
        {"https://a:b@c@host?x=@y", "https://***@host?x=@y"}, // the last @ ends the user part; the query is kept
        {"starting download of https://u:p@h/a and ftp://v:q@i#f", "starting download of https://***@h/a and ftp://***@i#f"},
        {"\"https://u:p@h\"", "\"https://***@h\""},
        {"https://cdn.example.org/bundles/user@example.org", "https://cdn.example.org/bundles/user@example.org"},
        {"mail me at user@example.org", "mail me at user@example.org"},
        {"https://", "https://"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(RedactUrlCredentials(text), expected) << text;
    }
}

} // namespace
} // namespace korveld::engine
