/*
 * Pins down the binary course format and the editing of a course in memory. A TrackDefinition is
 * written as little-endian version 4 bytes wrapped in Base64, while reading also accepts the
 * layouts of versions 1 to 3. Some tests compare exact bytes; others build blocks by hand with
 * BinaryWriter to reach old versions, cut-off data and false counts. The last tests leave the
 * format and check length, height drop and the identity of control points, which are handed out as
 * pointers.
 */
#include "game/model/TrackDefinition.h"

#include "engine/core/Log.h"
#include "game/model/util/Base64.h"
#include "engine/core/BinaryWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korveld
{

using engine::BinaryWriter;
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;
using Gate = TrackDefinition::EGateType;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (int v : values)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

std::string Encode(const std::vector<std::uint8_t>& bytes)
{
    return Base64::Encode(bytes);
}

// A course with one of everything: a gate of every type, split times, ice and a stamp.
TrackDefinition SampleCourse()
{
    TrackDefinition track(3);
    track.EndAnchorId = 9;
    // The numbers in this course are exact in binary floating point, so decoded values can be
    // compared for equality.
    track.AddControlPoint({0.0f, 100.0f, 0.0f}, Vector3::Up(), Gate::Hidden, false, 12.0f, 0.0f);
    track.AddControlPoint({10.0f, 90.0f, 20.0f}, Vector3::Up(), Gate::Both, true, 15.0f, 0.25f);
    track.AddControlPoint({-5.0f, 80.0f, 40.0f}, Vector3::Up(), Gate::Inner, false, 8.5f, 1.0f);
    track.AddControlPoint({3.0f, 60.0f, 70.0f}, Vector3::Up(), Gate::Vertical, true, 6.0f, 0.5f);
    track.Stamps().push_back({0.5f, 12.0f, 0.75f, 7u});
    return track;
}

TEST(TrackDefinitionTest, NewDefinitionsHaveNoAnchorsAndVersion4)
{
    const TrackDefinition empty;
    EXPECT_EQ(empty.StartAnchorId, -1);
    EXPECT_EQ(empty.EndAnchorId, -1);
    EXPECT_EQ(empty.Version, 4);
    EXPECT_EQ(empty.GetFirst(), nullptr);
    EXPECT_EQ(empty.GetLast(), nullptr);

    const TrackDefinition freeRide(7);
    EXPECT_EQ(freeRide.StartAnchorId, 7);
    EXPECT_EQ(freeRide.EndAnchorId, -1);
}

TEST(TrackDefinitionTest, EmptyCourseEncodesToThe20ByteBlock)
{
    const TrackDefinition track(7);
    // Five 32-bit values: version, start anchor 7, end anchor -1 as four FF bytes, control point
    // count and stamp count.
    EXPECT_EQ(track.SerializeBytes(),
              Bytes({0x04, 0, 0, 0, 0x07, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    LogCapture log;
    // 20 bytes make seven groups of three, the last one padded, and each group gives four
    // characters, hence 28.
    EXPECT_EQ(track.Serialize(), "BAAAAAcAAAD/////AAAAAAAAAAA=");
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "track base64 length = 28"));
}

TEST(TrackDefinitionTest, OneControlPointEncodesToThe42ByteBlock)
{
    TrackDefinition track(7);
    track.AddControlPoint({1.0f, 2.0f, 3.0f}, Vector3::Up(), Gate::Both, true, 15.0f, 0.0f);
    // 16 header bytes, 22 for the control point and 4 for the stamp count make 42. Within the
    // point come 12 bytes of position, 4 of width, 1 of gate, 1 of flag and 4 of ice. The normal
    // passed above is not part of it.
    EXPECT_EQ(
        track.SerializeBytes(),
        Bytes({0x04, 0,    0,    0,    0x07, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, // header, count 1
               0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,                // position
               0x00, 0x00, 0x70, 0x41, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, // width, gate, flag, ice
               0x00, 0x00, 0x00, 0x00}));                                  // stamp count
}

TEST(TrackDefinitionTest, SerializedTextDecodesAndEncodesToTheSameText)
{
    const TrackDefinition original = SampleCourse();
    const std::string text = original.Serialize();
    auto decoded = TrackDefinition::FromText(text);
    ASSERT_TRUE(decoded) << decoded.Error();
    const TrackDefinition& track = decoded.Value();
    // Comparing the text covers the stored fields at once; the checks after it catch an error made
    // the same way in both directions.
    EXPECT_EQ(track.Serialize(), text);

    EXPECT_EQ(track.Version, 4);
    EXPECT_EQ(track.StartAnchorId, 3);
    EXPECT_EQ(track.EndAnchorId, 9);
    ASSERT_EQ(track.ControlPoints().size(), 4u);
    const TrackDefinition::ControlPoint& cp = *track.GetCp(3);
    EXPECT_EQ(cp.Position, Vector3(3.0f, 60.0f, 70.0f));
    EXPECT_EQ(cp.Width, 6.0f);
    EXPECT_EQ(cp.GateType, Gate::Vertical);
    EXPECT_TRUE(cp.IsCheckpoint);
    EXPECT_EQ(cp.IceStrength, 0.5f);
    // Run-time fields are not stored.
    EXPECT_EQ(cp.Normal, Vector3::Zero());
    EXPECT_EQ(cp.SampleIndex, 0);
    ASSERT_EQ(track.Stamps().size(), 1u);
    EXPECT_EQ(track.Stamps()[0].StampTypeIndex, 7u);
    EXPECT_EQ(track.Stamps()[0].Strength, 0.75f);
}

TEST(TrackDefinitionTest, ForeignBooleanBytesAndTrailingBytesAreNormalisedOnReencode)
{
    // One control point whose checkpoint byte is 7, then two stray bytes after the stamp count.
    BinaryWriter writer;
    writer.WriteInt32(4);
    writer.WriteInt32(1);
    writer.WriteInt32(-1);
    writer.WriteInt32(1);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
    {
        writer.WriteFloat(f);
    }
    writer.WriteUInt8(1);
    writer.WriteUInt8(7);
    writer.WriteFloat(0.0f);
    writer.WriteInt32(0);
    writer.WriteUInt8(0xAB);
    writer.WriteUInt8(0xCD);
    auto decoded = TrackDefinition::FromText(Encode(writer.Bytes()));
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_TRUE(decoded.Value().GetCp(0)->IsCheckpoint);
    const std::vector<std::uint8_t> again = decoded.Value().SerializeBytes();
    // The input has 44 bytes; the two stray ones are neither an error nor kept.
    EXPECT_EQ(again.size(), 42u);
    // Offset 33 follows 16 header bytes, 12 of position, 4 of width and 1 of gate.
    EXPECT_EQ(again[33], 1); // the flag is written back as 1
}

// Builds a block of an older version by hand.
std::string OldBlock(int version, bool gate, std::uint8_t gateByte, bool withStamp)
{
    // Version 1 has no anchors; versions 1 and 2 have 30-byte points, 8 more than the 22 of later
    // versions, and no stamps. This gives 38, 46 and, for version 3 with a stamp, 58 bytes.
    BinaryWriter writer;
    writer.WriteInt32(version);
    if (version > 1)
    {
        writer.WriteInt32(5);
        writer.WriteInt32(6);
    }
    writer.WriteInt32(1);
    for (float f : {1.0f, 2.0f, 3.0f, 10.0f})
    {
        writer.WriteFloat(f);
    }
    writer.WriteUInt8(gate ? gateByte : 0);
    writer.WriteBool(true);
    if (version <= 2)
    {
        // Both values differ from the 0.5 that follows, so reading one of them as the ice strength
        // would fail the test.
        writer.WriteFloat(99.0f); // two floats that are read and dropped
        writer.WriteFloat(98.0f);
    }
    writer.WriteFloat(0.5f);
    if (version >= 3)
    {
        writer.WriteInt32(withStamp ? 1 : 0);
        if (withStamp)
        {
            writer.WriteFloat(1.0f);
            writer.WriteFloat(2.0f);
            writer.WriteFloat(3.0f);
            writer.WriteUInt32(4u);
        }
    }
    return Encode(writer.Bytes());
}

TEST(TrackDefinitionTest, OlderVersionsAreRead)
{
    struct Case
    {
        int version;
        std::uint8_t gateByte;
        Gate expectedGate;
        int expectedStart;
        std::size_t expectedStamps;
    };
    const Case cases[] = {
        {1, 1, Gate::Both, 0, 0},                              // no anchors: they keep 0
        {2, 1, Gate::Both, 5, 0},                              // anchors, 30-byte records, no stamps
        {3, 2, Gate::Both, 5, 1},                              // a gate byte of 2 is a flag before version 4, not Inner
        {3, 0, Gate::Hidden, 5, 1}, {4, 2, Gate::Inner, 5, 1}, // version 4 stores the enumeration value
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Version 4 goes through Serialize instead of OldBlock, with the same field values, so
        // that the checks below fit both; gateByte is not used for it.
        std::string text = c.version == 4 ? std::string() : OldBlock(c.version, true, c.gateByte, true);
        if (c.version == 4)
        {
            TrackDefinition track(5);
            track.EndAnchorId = 6;
            track.AddControlPoint({1.0f, 2.0f, 3.0f}, Vector3::Up(), Gate::Inner, true, 10.0f, 0.5f);
            track.Stamps().push_back({1.0f, 2.0f, 3.0f, 4u});
            text = track.Serialize();
        }
        auto decoded = TrackDefinition::FromText(text);
        ASSERT_TRUE(decoded) << decoded.Error();
        const TrackDefinition& track = decoded.Value();
        // The definition keeps the version it was read from; only writing turns it into 4.
        EXPECT_EQ(track.Version, c.version);
        EXPECT_EQ(track.StartAnchorId, c.expectedStart);
        ASSERT_EQ(track.ControlPoints().size(), 1u);
        EXPECT_EQ(track.GetCp(0)->GateType, c.expectedGate);
        EXPECT_EQ(track.GetCp(0)->Width, 10.0f);
        EXPECT_EQ(track.GetCp(0)->IceStrength, 0.5f);
        EXPECT_TRUE(track.GetCp(0)->IsCheckpoint);
        EXPECT_EQ(track.Stamps().size(), c.expectedStamps);
    }
}

TEST(TrackDefinitionTest, Version1IsSavedAgainAsVersion4WithAnchorsZero)
{
    auto decoded = TrackDefinition::FromText(OldBlock(1, true, 1, false));
    ASSERT_TRUE(decoded);
    // 38 bytes come in. Two anchors add 8, the dropped floats take away 8 and the stamp count adds
    // 4, so 42 go out.
    const std::vector<std::uint8_t> bytes = decoded.Value().SerializeBytes();
    ASSERT_EQ(bytes.size(), 42u);
    // The anchors are written as the 0 they were decoded to, not as the -1 of a new definition.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
              Bytes({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TrackDefinitionTest, NewerVersionWarnsAndComesBackEmpty)
{
    BinaryWriter writer;
    writer.WriteInt32(5);
    writer.WriteInt32(1);
    writer.WriteInt32(2);
    writer.WriteInt32(3); // whatever follows is not read
    LogCapture log;
    auto decoded = TrackDefinition::FromText(Encode(writer.Bytes()));
    // A newer version counts as success, so a caller has to look at Version to tell it from an
    // empty course.
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_EQ(decoded.Value().Version, 5);
    EXPECT_TRUE(decoded.Value().ControlPoints().empty());
    // The anchors 1 and 2 present in the data are not taken over either.
    EXPECT_EQ(decoded.Value().StartAnchorId, 0);
    EXPECT_EQ(decoded.Value().EndAnchorId, 0);
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "warning, track version 5 newer than supported (4), can not load"));
}

TEST(TrackDefinitionTest, EveryTruncationOfAValidBlockIsRejected)
{
    for (int version : {1, 2, 3, 4})
    {
        const std::string text = version == 4 ? SampleCourse().Serialize() : OldBlock(version, true, 1, true);
        const std::vector<std::uint8_t> full = Base64::Decode(text).Value();
        // The full length is left out since it is valid. The cut is made on bytes and encoded
        // again, so the text remains proper Base64 and the failure comes from the course reader.
        for (std::size_t length = 0; length < full.size(); ++length)
        {
            SCOPED_TRACE("version " + std::to_string(version) + ", length " + std::to_string(length));
            const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
            auto decoded = TrackDefinition::FromText(Encode(cut));
            ASSERT_FALSE(decoded);
            EXPECT_NE(decoded.Error().find("truncated"), std::string::npos) << decoded.Error();
        }
    }
}

TEST(TrackDefinitionTest, CountsLargerThanTheDataAreRejectedWithoutReading)
{
    struct Case
    {
        const char* name;
        std::int32_t controlPoints;
        std::int32_t stamps;
    };
    // The counts are far beyond what the block holds. 0x40000000 stamps of 16 bytes are 2 to the
    // power of 34 bytes, which wraps to 0 in 32 bits, so a size computed that narrowly would let
    // the count pass.
    const Case cases[] = {
        {"huge control point count", 0x7FFFFFFF, 0},
        {"count one too many", 2, 0},
        {"huge stamp count", 0, 0x40000000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BinaryWriter writer;
        writer.WriteInt32(4);
        writer.WriteInt32(1);
        writer.WriteInt32(2);
        writer.WriteInt32(c.controlPoints);
        if (c.controlPoints == 2)
        {
            // A count of 2 needs 44 bytes, but only these 22 and the 4 of the stamp count are
            // left.
            writer.WriteBytes(std::vector<std::uint8_t>(22, 0)); // only one record follows
        }
        writer.WriteInt32(c.stamps);
        auto decoded = TrackDefinition::FromText(Encode(writer.Bytes()));
        EXPECT_FALSE(decoded);
    }
    // Negative counts read nothing and are not an error.
    BinaryWriter negative;
    negative.WriteInt32(4);
    negative.WriteInt32(1);
    negative.WriteInt32(2);
    negative.WriteInt32(-3);
    negative.WriteInt32(-1);
    auto decoded = TrackDefinition::FromText(Encode(negative.Bytes()));
    ASSERT_TRUE(decoded) << decoded.Error();
    EXPECT_TRUE(decoded.Value().ControlPoints().empty());
}

TEST(TrackDefinitionTest, NonBase64TextIsRejected)
{
    // The third text is the valid 20-byte block without its padding sign, and the fourth has a
    // space inside; decoding tolerates neither.
    for (const char* text : {"", "not base64!", "BAAAAAcAAAD/////AAAAAAAAAAA", "BAAA AAcA"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TrackDefinition::FromText(text));
    }
}

TEST(TrackDefinitionTest, FailedDeserializeLeavesTheDefinitionAsItWas)
{
    TrackDefinition track = SampleCourse();
    const std::string before = track.Serialize();
    // Removing eight characters keeps the length a multiple of four. Of 124 bytes 120 are left, so
    // the header and the four control points are intact and the failure comes only at the stamp.
    const std::string text = before.substr(0, before.size() - 8); // still Base64, but cut short
    EXPECT_FALSE(track.Deserialize(text));
    // Here the failure comes earlier, in the Base64 step.
    EXPECT_FALSE(track.Deserialize("%%%%"));
    EXPECT_EQ(track.Serialize(), before);
}

TEST(TrackDefinitionTest, LengthAndHeightDrop)
{
    TrackDefinition track;
    EXPECT_EQ(track.Length(), 0.0f);
    EXPECT_EQ(track.HeightDrop(), 0.0f);
    track.AddControlPoint({0.0f, 100.0f, 0.0f}, Vector3::Up(), true, false, 10.0f, 0.0f);
    // One point makes no segment, so both values stay 0.
    EXPECT_EQ(track.Length(), 0.0f);
    EXPECT_EQ(track.HeightDrop(), 0.0f);
    track.AddControlPoint({3.0f, 96.0f, 0.0f}, Vector3::Up(), true, false, 10.0f, 0.0f);  // 5 m
    track.AddControlPoint({3.0f, 84.0f, 5.0f}, Vector3::Up(), false, false, 10.0f, 0.0f); // 13 m
    // The steps are (3, -4, 0) and (0, -12, 5), with lengths 5 and 13; the drop is 100 - 84.
    EXPECT_FLOAT_EQ(track.Length(), 18.0f);
    EXPECT_FLOAT_EQ(track.HeightDrop(), 16.0f);
}

TEST(TrackDefinitionTest, EditingKeepsControlPointIdentity)
{
    TrackDefinition track;
    EXPECT_EQ(track.AddControlPoint({0.0f, 0.0f, 0.0f}, Vector3::Forward(), true, false, 10.0f, 0.0f), 0);
    EXPECT_EQ(track.AddControlPoint({0.0f, 0.0f, 2.0f}, Vector3::Forward(), false, true, 10.0f, 0.0f), 1);
    // These pointers are kept across an insert and a delete, which works only if the points do not
    // move in memory when the list changes.
    TrackDefinition::ControlPoint* first = track.GetFirst();
    TrackDefinition::ControlPoint* last = track.GetLast();
    // The bool overload maps true to Both and false to Hidden.
    EXPECT_EQ(first->GateType, Gate::Both);
    EXPECT_EQ(first->Normal, Vector3::Forward());
    EXPECT_EQ(last->GateType, Gate::Hidden);

    EXPECT_EQ(track.InsertControlPoint(1, {0.0f, 0.0f, 1.0f}, Gate::Vertical, false, 4.0f, 0.2f), 1);
    // InsertControlPoint takes no normal and sets Up.
    EXPECT_EQ(track.GetCp(1)->Normal, Vector3::Up());
    EXPECT_EQ(track.GetCp(0), first); // the same objects, not copies
    EXPECT_EQ(track.GetCp(2), last);

    track.DeleteControlPoint(1);
    ASSERT_EQ(track.ControlPoints().size(), 2u);
    EXPECT_EQ(track.GetCp(1), last);
}

TEST(TrackDefinitionTest, CheckpointIndexIsByIdentity)
{
    TrackDefinition track;
    track.AddControlPoint({0.0f, 0.0f, 0.0f}, Vector3::Up(), true, true, 10.0f, 0.0f);
    track.AddControlPoint({0.0f, 0.0f, 1.0f}, Vector3::Up(), true, false, 10.0f, 0.0f);
    track.AddControlPoint({0.0f, 0.0f, 2.0f}, Vector3::Up(), true, true, 10.0f, 0.0f);
    TrackDefinition other;
    other.AddControlPoint({0.0f, 0.0f, 2.0f}, Vector3::Up(), true, true, 10.0f, 0.0f);

    ASSERT_EQ(track.Checkpoints().size(), 2u);
    EXPECT_EQ(track.Checkpoints()[1], track.GetCp(2));
    // The result counts flagged points only: the point at index 2 is checkpoint 1.
    EXPECT_EQ(track.GetCheckpointIndex(track.GetCp(0)), 0);
    EXPECT_EQ(track.GetCheckpointIndex(track.GetCp(2)), 1);
    EXPECT_EQ(track.GetCheckpointIndex(track.GetCp(1)), -1); // not flagged
    EXPECT_EQ(track.GetCheckpointIndex(other.GetCp(0)), -1); // an equal point of another course
}

} // namespace
} // namespace korveld
