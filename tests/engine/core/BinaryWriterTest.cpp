/*
 * Compares the writer's output byte by byte with hand-written lists, which fixes the stored format
 * itself and not just agreement with the reader.
 */
#include "engine/core/BinaryWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace korveld::engine
{
namespace
{

using ByteList = std::vector<std::uint8_t>;

TEST(BinaryWriterTest, WritesLittleEndianFieldsInOrder)
{
    BinaryWriter writer;
    writer.WriteInt32(4);
    writer.WriteInt32(-1);
    writer.WriteFloat(1.0f);
    writer.WriteFloat(15.0f);
    writer.WriteBool(true);
    writer.WriteBool(false);
    writer.WriteInt16(-2);
    writer.WriteUInt16(0x1234);
    writer.WriteInt8(-128);
    EXPECT_EQ(writer.Bytes(), (ByteList{0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                                        0x00, 0x00, 0x70, 0x41, 0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x80}));
}

TEST(BinaryWriterTest, WritesWideValuesAndLengthPrefixedStrings)
{
    BinaryWriter writer;
    writer.WriteUInt64(0x0102030405060708ull);
    writer.WriteDouble(1.0);
    writer.WriteString("h\xC3\xA9");
    writer.WriteString("");
    // The string length counts bytes, not characters: an h and a two-byte letter give 3. An empty
    // string is four zero bytes.
    EXPECT_EQ(writer.Bytes(), (ByteList{8,    7,    6, 5, 4, 3, 2,   1,    0,    0, 0, 0, 0, 0,
                                        0xF0, 0x3F, 3, 0, 0, 0, 'h', 0xC3, 0xA9, 0, 0, 0, 0}));
    // 8 + 8 + (4 + 3) + 4 = 27 bytes move out, which leaves the writer empty.
    const ByteList taken = writer.TakeBytes();
    EXPECT_EQ(taken.size(), 27u);
    EXPECT_EQ(writer.Size(), 0u);
}

} // namespace
} // namespace korveld::engine
