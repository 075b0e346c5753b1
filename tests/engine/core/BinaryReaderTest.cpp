/*
 * Pins down how the reader decodes little-endian bytes and how it fails. One test feeds it the
 * writer's output, so both must agree on the width and order of each field; the others hand it raw
 * byte lists. Reads move one shared position, so the order of calls in a test is part of what it
 * checks. A read that does not fit returns an error and leaves that position where it was.
 */
#include "engine/core/BinaryReader.h"

#include "engine/core/BinaryWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korveld::engine
{
namespace
{

using ByteList = std::vector<std::uint8_t>;

TEST(BinaryReaderTest, ReadsBackEveryFieldTypeTheWriterWrites)
{
    BinaryWriter writer;
    writer.WriteInt8(-5);
    writer.WriteUInt8(250);
    writer.WriteInt16(std::numeric_limits<std::int16_t>::min());
    writer.WriteUInt16(65535);
    writer.WriteInt32(std::numeric_limits<std::int32_t>::min());
    writer.WriteUInt32(0xDEADBEEF);
    writer.WriteInt64(-1234567890123456789ll);
    writer.WriteUInt64(std::numeric_limits<std::uint64_t>::max());
    writer.WriteFloat(-0.1f);
    writer.WriteDouble(3.141592653589793);
    writer.WriteBool(true);
    writer.WriteString("Z\xC3\xBCrich, \"quoted\"");
    // NaN is unequal to itself, so its read-back is checked with isnan instead of EXPECT_EQ.
    writer.WriteFloat(std::numeric_limits<float>::quiet_NaN());

    BinaryReader reader(writer.Bytes());
    EXPECT_EQ(reader.ReadInt8().Value(), -5);
    EXPECT_EQ(reader.ReadUInt8().Value(), 250);
    EXPECT_EQ(reader.ReadInt16().Value(), std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(reader.ReadUInt16().Value(), 65535);
    EXPECT_EQ(reader.ReadInt32().Value(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(reader.ReadUInt32().Value(), 0xDEADBEEFu);
    EXPECT_EQ(reader.ReadInt64().Value(), -1234567890123456789ll);
    EXPECT_EQ(reader.ReadUInt64().Value(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(reader.ReadFloat().Value(), -0.1f);
    EXPECT_EQ(reader.ReadDouble().Value(), 3.141592653589793);
    EXPECT_TRUE(reader.ReadBool().Value());
    EXPECT_EQ(reader.ReadString().Value(), "Z\xC3\xBCrich, \"quoted\"");
    EXPECT_TRUE(std::isnan(reader.ReadFloat().Value()));
    // Shows that the reads took up exactly the bytes written; a field of the wrong width would
    // leave some over or run short.
    EXPECT_TRUE(reader.AtEnd());
}

TEST(BinaryReaderTest, AnyNonZeroByteReadsAsTrue)
{
    const ByteList bytes = {0, 1, 2, 0xFF};
    BinaryReader reader(bytes);
    EXPECT_FALSE(reader.ReadBool().Value());
    EXPECT_TRUE(reader.ReadBool().Value());
    EXPECT_TRUE(reader.ReadBool().Value());
    EXPECT_TRUE(reader.ReadBool().Value());
}

TEST(BinaryReaderTest, ReadPastTheEndFailsAndKeepsThePosition)
{
    const ByteList bytes = {1, 2, 3};
    BinaryReader reader(bytes);
    // Moves to offset 1, so that the failures below have a position other than 0 to keep.
    ASSERT_TRUE(reader.ReadUInt8());

    auto value = reader.ReadInt32();
    ASSERT_FALSE(value);
    EXPECT_NE(value.Error().find("unexpected end of data"), std::string::npos) << value.Error();
    EXPECT_EQ(reader.Position(), 1u);
    EXPECT_EQ(reader.Remaining(), 2u);

    EXPECT_FALSE(reader.ReadFloat());
    EXPECT_FALSE(reader.ReadDouble());
    EXPECT_FALSE(reader.ReadInt64());
    EXPECT_FALSE(reader.ReadBytes(3));
    // What still fits is read normally after the failures.
    EXPECT_EQ(reader.ReadUInt16().Value(), 0x0302);
    // The bytes 2 and 3 gave 0x0302, low byte first, and used up the data, so now even one-byte
    // reads fail.
    EXPECT_FALSE(reader.ReadUInt8());
    EXPECT_FALSE(reader.ReadBool());
}

TEST(BinaryReaderTest, StringLengthBeyondTheDataFailsWithoutAllocating)
{
    // A length of 0xFFFFFFF0 with only two bytes behind it: must fail, not reserve 4 GB or over-read.
    const ByteList bytes = {0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'};
    BinaryReader reader(bytes);
    auto text = reader.ReadString();
    ASSERT_FALSE(text);
    EXPECT_NE(text.Error().find("exceeds"), std::string::npos) << text.Error();
    // Back at 0 and not at 4: the length bytes are given back when the string behind them does not
    // fit.
    EXPECT_EQ(reader.Position(), 0u);
}

TEST(BinaryReaderTest, CanHoldCapsCountsByTheRemainingBytes)
{
    // 21 bytes hold exactly 3 items of 7; a fourth would need 28.
    const ByteList bytes(21, 0);
    BinaryReader reader(bytes);
    struct Case
    {
        std::int64_t count;
        std::size_t itemSize;
        bool fits;
    };
    const Case cases[] = {
        {3, 7, true},
        {4, 7, false},
        {0, 7, true},
        {-1, 7, false},
        {std::numeric_limits<std::int64_t>::max(), 33, false},
        {21, 1, true},
        {5, 0, true},
    };
    // The largest 64-bit count times 33 overflows, so a plain product cannot decide that row.
    // Items of size 0 need no bytes and fit, so the size cannot be used as a divisor unchecked.
    for (const Case& c : cases)
    {
        EXPECT_EQ(reader.CanHold(c.count, c.itemSize), c.fits) << c.count << " x " << c.itemSize;
    }
}

} // namespace
} // namespace korveld::engine
