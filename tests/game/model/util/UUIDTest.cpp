/*
 * Checks a UUID type that holds its value as text and falls back to the all-zero UUID for invalid
 * input. The recognisers, the constructor and the text comparison ignore surrounding blanks but
 * not upper or lower case. A log capture shows that a bad text leaves a warning and a good one
 * does not.
 */
#include "game/model/util/UUID.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogCapture;
using engine::LogLevel;

TEST(UUIDTest, RecognisesUuidAndNullTexts)
{
    struct Case
    {
        const char* text;
        bool isUuid;
        bool isNull;
    };
    // The two answers are not opposites. A text is null if it is the all-zero UUID or if its
    // trimmed length is not 36, so a malformed text of 36 characters is neither. Length counts
    // characters, not bytes: 35 digits and dashes plus one accented letter make 36.
    const Case cases[] = {
        {"00000000-0000-0000-0000-000000000000", true, true},
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true, false},
        {"  0f8fad5b-d9cb-469f-a165-70867728950e\t", true, false},
        {"0F8FAD5B-d9cb-469f-a165-70867728950e", false, false}, // upper case: no UUID, not null either
        {"0f8fad5b-d9cb-469f-a165_70867728950e", false, false}, // wrong separator, still 36 characters
        {"0f8fad5bd9cb-469f-a165-70867728950e0", false, false}, // groups misplaced
        {"0f8fad5b-d9cb-469f-a165-70867728950", false, true},   // 35 characters
        {"0f8fad5b-d9cb-469f-a165-70867728950e0", false, true}, // 37 characters
        {"", false, true},
        {"   ", false, true},
        {"0f8fad5b-d9cb-469f-a165-70867728950\xC3\xA9", false, false}, // 36 characters, 37 bytes
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UUID::IsUuidString(c.text), c.isUuid) << "[" << c.text << "]";
        EXPECT_EQ(UUID::IsNullString(c.text), c.isNull) << "[" << c.text << "]";
    }
}

TEST(UUIDTest, ConstructorStoresTrimmedTextOrFallsBackWithAWarning)
{
    // Must exist before the constructors run, or their log lines would be missed.
    LogCapture capture;
    const UUID good(" 0f8fad5b-d9cb-469f-a165-70867728950e ");
    EXPECT_EQ(good.ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    // Checked before the bad text is built, since that one adds a line.
    EXPECT_TRUE(capture.Lines().empty());

    const UUID bad("not-a-uuid");
    EXPECT_EQ(bad.ToString(), UUID::NULL_TEXT);
    EXPECT_EQ(bad, UUID::NULLID);
    EXPECT_TRUE(capture.HasLine(LogLevel::Warning, "string 'not-a-uuid' is not a valid UUID."));

    EXPECT_EQ(UUID::Assert("ABC"), UUID::NULL_TEXT);
    EXPECT_EQ(UUID::NULLID.ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(UUIDTest, EqualsComparesTrimmedTextsExactly)
{
    // Neither text has to be a UUID; only the trimmed characters count, so blank equals empty.
    EXPECT_TRUE(UUID::Equals(" abc", "abc\n"));
    EXPECT_FALSE(UUID::Equals("abc", "ABC"));
    EXPECT_TRUE(UUID::Equals("", "  "));
}

} // namespace
} // namespace korveld
