#include "engine/net/UrlEncoding.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(UrlEncodingTest, FormEncodingKeepsItsMarksAndRoundTripsAnyText)
{
    EXPECT_EQ(FormEncode("Ski day! (fun)*-._~"), "Ski+day!+(fun)*-._%7E");
    EXPECT_EQ(FormEncode("Skitag für Alle & 100%"), "Skitag+f%C3%BCr+Alle+%26+100%25");
    EXPECT_EQ(FormEncode("Ski day!"), "Ski+day!");
    EXPECT_EQ(FormDecode("Ski+day%21"), "Ski day!");
    EXPECT_EQ(FormDecode("https%3a%2F%2Fx.example%2Fa+b.png"), "https://x.example/a b.png");
    // A "%" without two hexadecimal digits stays as it is.
    EXPECT_EQ(FormDecode("100%"), "100%");
    EXPECT_EQ(FormDecode("%zz%4"), "%zz%4");
    for (const std::string& text : {std::string("a+b c%d"), std::string("\x01\xff\"<>"), std::string()})
    {
        EXPECT_EQ(FormDecode(FormEncode(text)), text);
    }
}

} // namespace
} // namespace korveld::engine
