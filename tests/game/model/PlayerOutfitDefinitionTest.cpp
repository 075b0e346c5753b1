/*
 * Checks how an outfit is written to JSON text and read back. The two directions differ on purpose
 * in the tests: writing puts out the fields as they stand, while reading clamps numbers, replaces
 * unknown countries and fills in whatever is missing. Text that is not one complete JSON object is
 * refused before any field changes. Several tests compare the whole written text, which makes it a
 * handy snapshot of the stored state.
 */
#include "game/model/PlayerOutfitDefinition.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korveld
{
namespace
{

using Part = EPlayerItemType;

TEST(PlayerOutfitDefinitionTest, DefaultDefinitionWritesTheExactText)
{
    // The spacing, the key order and the quotes around numbers are all part of the expected text.
    // The defaults give a pure blue first colour and a pure red second one.
    const PlayerOutfitDefinition outfit;
    EXPECT_EQ(
        outfit.ToJson(),
        "{  \"Dress\" : \"0\",  \"Helmet\" : \"0\",  \"Boots\" : \"0\",  \"Ski\" : \"0\",  \"Gloves\" : \"0\",  "
        "\"Goggles\" : \"0\",  \"Sticks\" : \"0\", \"r1\" : \"0\", \"g1\" : \"0\", \"b1\" : \"255\", "
        "\"r2\" : \"255\", \"g2\" : \"0\", \"b2\" : \"0\", \"nr\" : \"1\", \"country\" : \"AT\", \"sex\" : \"0\"}");
}

TEST(PlayerOutfitDefinitionTest, PartsAreOnlyTheSevenOutfitParts)
{
    PlayerOutfitDefinition outfit;
    for (Part part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        EXPECT_EQ(outfit.GetPart(part), 0);
    }
    // Types that are no outfit part are ignored when set, so nothing is stored and reading them
    // gives 0 like an unset part.
    outfit.SetPart(Part::Token, 5);
    outfit.SetPart(Part::Startpoints, 5);
    outfit.SetPart(Part::Creationpoints, 5);
    EXPECT_TRUE(outfit.OutfitValues.empty());
    EXPECT_EQ(outfit.GetPart(Part::Token), 0);
    outfit.SetPart(Part::Goggles, 12);
    EXPECT_EQ(outfit.GetPart(Part::Goggles), 12);
}

TEST(PlayerOutfitDefinitionTest, EmptyObjectReadsAsMissingPartsAndMidGrey)
{
    PlayerOutfitDefinition outfit;
    // Values other than the defaults are set first, to show that reading resets absent fields
    // instead of keeping the old ones.
    outfit.StartNumber = 42;
    outfit.CountryCode = "DE";
    ASSERT_TRUE(outfit.FromJson("{}"));
    for (Part part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        // A part missing from the text reads as -1, whereas a part never set on a new definition
        // reads as 0.
        EXPECT_EQ(outfit.GetPart(part), -1);
    }
    // 128 / 255 for every missing channel; alphas 1.
    const float grey = 128.0f / 255.0f;
    EXPECT_EQ(outfit.PrimaryColor, engine::Color(grey, grey, grey, 1.0f));
    EXPECT_EQ(outfit.SecondaryColor, engine::Color(grey, grey, grey, 1.0f));
    EXPECT_EQ(outfit.StartNumber, 1);
    EXPECT_EQ(outfit.CountryCode, "AT");
    EXPECT_EQ(outfit.Sex, PlayerOutfitDefinition::ESex::Male);
}

TEST(PlayerOutfitDefinitionTest, FieldsAreClampedAndChecked)
{
    struct Case
    {
        const char* json;
        int startNumber;
        const char* country;
        int sex;
    };
    const Case cases[] = {
        {R"({"nr":"0"})", 1, "AT", 0},
        {R"({"nr":"150"})", 99, "AT", 0},
        {R"({"nr":"7.5"})", 1, "AT", 0},     // not an integer: the default
        {R"({"country":"XX"})", 1, "AT", 0}, // not in the country list
        {R"({"country":"de"})", 1, "AT", 0}, // codes are upper case
        {R"({"country":"CH","sex":"1"})", 1, "CH", 1},
        {R"({"sex":"5"})", 1, "AT", 5}, // taken as it is
        {R"({"country":null})", 1, "AT", 0},
    };
    // A start number out of range moves to the nearest limit, 0 to 1 and 150 to 99, while one that
    // is no integer falls back to 1. Sex has no such check, so a number without a named value
    // passes through.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        PlayerOutfitDefinition outfit;
        ASSERT_TRUE(outfit.FromJson(c.json));
        EXPECT_EQ(outfit.StartNumber, c.startNumber);
        EXPECT_EQ(outfit.CountryCode, c.country);
        EXPECT_EQ(static_cast<int>(outfit.Sex), c.sex);
    }
}

TEST(PlayerOutfitDefinitionTest, ColoursSurviveAnyNumberOfSaves)
{
    PlayerOutfitDefinition outfit;
    outfit.PrimaryColor = engine::Color(1.0f, 0.5f, 0.0f, 0.3f);
    const std::string first = outfit.ToJson();
    // Channels are cut down to whole steps, not rounded: 0.5 * 255 = 127.5 is written as 127.
    EXPECT_NE(first.find("\"r1\" : \"255\", \"g1\" : \"127\", \"b1\" : \"0\""), std::string::npos) << first;

    std::string text = first;
    // Only the first save may lose precision. Since 127 / 255 is not exact in a float, a careless
    // conversion back could give 126 and darken the colour a little with every save.
    for (int save = 0; save < 5; ++save)
    {
        PlayerOutfitDefinition read;
        ASSERT_TRUE(read.FromJson(text));
        EXPECT_EQ(read.PrimaryColor.r, 1.0f);
        EXPECT_EQ(read.PrimaryColor.g, 127.0f / 255.0f);
        EXPECT_EQ(read.PrimaryColor.a, 1.0f); // alpha is not stored
        text = read.ToJson();
        EXPECT_EQ(text, first);
    }
}

TEST(PlayerOutfitDefinitionTest, RoundTripOfEveryField)
{
    PlayerOutfitDefinition outfit;
    // The seven parts get the ids 3 to 9, all different, so two parts swapped in the text would
    // show up. Sticks comes last and gets 9.
    int id = 3;
    for (Part part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        outfit.SetPart(part, id++);
    }
    outfit.SecondaryColor = engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    outfit.StartNumber = 77;
    outfit.CountryCode = "NO";
    outfit.Sex = PlayerOutfitDefinition::ESex::Female;
    PlayerOutfitDefinition read;
    ASSERT_TRUE(read.FromJson(outfit.ToJson()));
    EXPECT_EQ(read.ToJson(), outfit.ToJson());
    EXPECT_EQ(read.GetPart(Part::Sticks), 9);
    EXPECT_EQ(read.Sex, PlayerOutfitDefinition::ESex::Female);
}

TEST(PlayerOutfitDefinitionTest, DamagedTextIsRejectedAndChangesNothing)
{
    PlayerOutfitDefinition outfit;
    outfit.SetPart(Part::Helmet, 4);
    outfit.StartNumber = 8;
    const std::string before = outfit.ToJson();
    const std::string truncated = before.substr(0, before.size() / 2);
    engine::LogCapture log;
    // The samples cover cut-off text, valid JSON that is not an object, empty text and an object
    // with something after it. The last holds a readable start number of 5, so applying fields
    // before the whole text is accepted would overwrite the 8.
    for (const std::string& bad : {truncated, std::string("[1,2]"), std::string("\"text\""), std::string(""),
                                   std::string("{\"nr\":\"5\"} trailing")})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(outfit.FromJson(bad));
        EXPECT_EQ(outfit.ToJson(), before);
    }
}

TEST(PlayerOutfitDefinitionTest, CountryIsWrittenAsItStandsAndOnlyReadingReplacesUnknownCodes)
{
    const struct
    {
        const char* code;
        const char* written; // the JSON string body in the text
    } cases[] = {
        {"CH", "CH"},       {"XX", "XX"}, // not in the country list
        {"de", "de"},                     // codes are upper case
        {"", ""},                         // none chosen
        {"A\"T", "A\\\"T"},               // a quote would end the string: escaped, so the text stays JSON
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        PlayerOutfitDefinition outfit;
        outfit.CountryCode = c.code;
        const std::string text = outfit.ToJson();
        EXPECT_NE(text.find(std::string("\"country\" : \"") + c.written + "\","), std::string::npos) << text;
        // With exceptions switched off, a parse failure gives a discarded value, which the next
        // line tests for.
        const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << text;
        EXPECT_EQ(parsed["country"], c.code);
        PlayerOutfitDefinition read;
        ASSERT_TRUE(read.FromJson(text));
        // Only CH is a known code here. The others are written faithfully but come back as AT, so
        // saving and reading again does not preserve them.
        EXPECT_EQ(read.CountryCode, std::string(c.code) == "CH" ? "CH" : "AT");
    }
}

} // namespace
} // namespace korveld
