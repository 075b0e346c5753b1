/*
 * Holds InputStream to its recording rules, its playback lookups and its binary replay format. A
 * stream takes inputs and keyframes by frame number; GetRecordBytes lays them out as plain bytes,
 * EncodeRecord compresses such bytes into text, and the constructor that takes text decodes it
 * into a stream in replay mode. Expected records are written by hand with BinaryWriter, so the
 * layout is checked apart from the code that produces it. Other helpers patch or build records the
 * stream would not write itself. Their byte offsets follow from the field order, so a change of
 * format has to be carried through them too.
 */
#include "game/race/input/InputStream.h"

#include "engine/core/Log.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/model/util/Base64.h"
#include "engine/core/BinaryWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace korveld
{

using engine::BinaryWriter;
namespace
{

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;

struct Input
{
    float x = 0.0f;
    float y = 0.0f;
    bool jump = false;
};

// The lookup answers from entries strictly below the frame, so an input recorded at frame 10 is
// first seen by asking for frame 11.
Input Read(InputStream& stream, std::uint32_t frame)
{
    Input in;
    stream.GetInput(frame, in.x, in.y, in.jump);
    return in;
}

// ---- Recording: quantisation and amend versus append ----

TEST(InputStreamRecording, QuantisesAxesToBytesTruncatingTowardZero)
{
    struct Case
    {
        float value;
        std::uint8_t expected;
    };
    // The bytes follow (value + 1) x 127, with the fraction cut off and the result held to 0..255.
    // For 0.5 that is 190.5, stored as 190; 1.01 gives 255.27, stored as 255; 7.0 would give 1016
    // and is held at 255. NaN is stored like 0, as 127: it passes no ordinary range comparison,
    // and converting it to an integer is undefined in C++, so it needs handling before the
    // conversion.
    const Case cases[] = {
        {-1.0f, 0},   {0.0f, 127}, {1.0f, 254}, {0.5f, 190},
        {1.01f, 255}, {-1.5f, 0},  {7.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 127},
    };
    for (const Case& c : cases)
    {
        InputStream stream;
        stream.SetInput(10, c.value, c.value, false);
        // FrameCount is the number of stored entries, not of elapsed frames. The assertion is a
        // fatal one because the next lines index entry 0.
        ASSERT_EQ(stream.FrameCount(), 1) << c.value;
        EXPECT_EQ(stream.InputData()[0].Xaxis, c.expected) << c.value;
        EXPECT_EQ(stream.InputData()[0].Yaxis, c.expected) << c.value;
    }
}

// A byte b reads back as b / 127 - 1. That is exact for -1, 0 and 1 (bytes 0, 127 and 254), and
// values between them fall to the step below. Byte 255 alone reads back above 1, so code that uses
// an axis cannot take 1 as its strict upper limit.
TEST(InputStreamRecording, ReadsBytesBackAsValues)
{
    InputStream stream;
    stream.SetInput(10, 1.01f, -1.0f, true);
    const Input in = Read(stream, 11);
    EXPECT_FLOAT_EQ(in.x, 255.0f / 127.0f - 1.0f); // about 1.008
    EXPECT_FLOAT_EQ(in.y, -1.0f);
    EXPECT_TRUE(in.jump);
}

// An entry takes changes for its own frame and for the next one: input at 101 overwrites the entry
// of 100, and input at 102 starts a new one. The distance is measured from the stored frame, which
// amending leaves at 100, so changes on successive frames cannot keep stretching a single entry.
TEST(InputStreamRecording, AmendsTheLastEntryWithinOneFrameAndAppendsLater)
{
    InputStream stream;
    stream.SetInput(100, 0.0f, 0.0f, false);
    stream.SetInput(100, 0.5f, 0.0f, false);
    ASSERT_EQ(stream.FrameCount(), 1);
    EXPECT_EQ(stream.InputData()[0].Frame, 100u);
    EXPECT_EQ(stream.InputData()[0].Xaxis, 190);

    stream.SetInput(101, 1.0f, 0.0f, false);
    ASSERT_EQ(stream.FrameCount(), 1);
    EXPECT_EQ(stream.InputData()[0].Frame, 100u) << "an amended entry keeps its frame";
    EXPECT_EQ(stream.InputData()[0].Xaxis, 254);

    stream.SetInput(102, -1.0f, 0.0f, false);
    ASSERT_EQ(stream.FrameCount(), 2);
    EXPECT_EQ(stream.InputData()[1].Frame, 102u);
    EXPECT_EQ(stream.InputData()[1].Xaxis, 0);
}

// Entries mark changes and hold until the next entry, so a long stretch of steady input costs no
// space in the record.
TEST(InputStreamRecording, UnchangedInputRecordsNothing)
{
    InputStream stream;
    stream.SetInput(100, 0.0f, 0.0f, false);
    stream.SetInput(105, 0.0f, 0.0f, false);
    EXPECT_EQ(stream.FrameCount(), 1);
    stream.SetInput(105, 0.0f, 0.0f, true);
    EXPECT_EQ(stream.FrameCount(), 2) << "the jump key is part of the input";
}

// The start factor can be set only while the stream has no input. A later call is ignored without
// failing, so it has to come before the first SetInput of a run.
TEST(InputStreamRecording, StartFactorIsFixedByTheFirstInput)
{
    InputStream stream;
    stream.SetStartFactor(0.8f);
    EXPECT_FLOAT_EQ(stream.StartFactor(), 0.8f);
    stream.SetInput(3, 0.2f, 0.0f, false);
    stream.SetStartFactor(0.3f);
    EXPECT_FLOAT_EQ(stream.StartFactor(), 0.8f);
}

// The finish frame survives along with the settings and versions, so after Clear it is still that
// of the previous run until SetFinishFrame is called again.
TEST(InputStreamRecording, ClearKeepsSettingsAndVersionsButDropsTheRun)
{
    InputStream stream;
    auto settings = std::make_shared<TrackPlayerSettings>();
    settings->SkiSettings.Glide = 0.5f;
    stream.SetPlayerSettings(settings);
    stream.SetPhysicsVersion(7);
    stream.SetAppVersion(27);
    stream.SetFinishFrame(3000);
    stream.SetStartFactor(0.9f);
    stream.SetInput(5, 1.0f, 0.0f, false);
    stream.SetSimData(0, Vector3(1, 2, 3));
    // This comes after the version setters, which replay mode ignores, and it lets the check on
    // Mode show that Clear itself goes back to recording.
    stream.SetMode(InputStream::EMode::Replay);

    stream.Clear();
    EXPECT_FALSE(stream.HasData());
    EXPECT_EQ(stream.Mode(), InputStream::EMode::Recording);
    EXPECT_FLOAT_EQ(stream.StartFactor(), 0.0f);
    EXPECT_EQ(stream.GetPlayerSettings(), settings);
    EXPECT_EQ(stream.PhysicsVersion(), 7u);
    EXPECT_EQ(stream.AppVersion(), 27u);
    EXPECT_EQ(stream.FinishFrame(), 3000u);
}

// In replay mode both setters leave the stream as it was: 3 and 0 are the values a new stream
// starts with. The versions of a decoded run therefore cannot be overwritten by a caller.
TEST(InputStreamRecording, VersionsAreSetOnlyWhileRecording)
{
    InputStream stream;
    stream.SetMode(InputStream::EMode::Replay);
    stream.SetPhysicsVersion(9);
    stream.SetAppVersion(9);
    EXPECT_EQ(stream.PhysicsVersion(), 3u);
    EXPECT_EQ(stream.AppVersion(), 0u);
}

// A step other than 0.02 s is neither refused nor corrected. The finish frame is stored and the
// stream keeps its 0.01 s; only the error line tells of the mismatch.
TEST(InputStreamRecording, FinishFrameUnderAnotherStepIsStoredAndLogged)
{
    LogCapture log;
    InputStream stream(0.01f);
    stream.SetFinishFrame(42);
    EXPECT_EQ(stream.FinishFrame(), 42u);
    EXPECT_EQ(stream.FixedTimestep(), 0.01f);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "fixedDeltaTime = 0.01"));
}

TEST(InputStreamRecording, FinishTimesFollowTheirOwnArithmetic)
{
    InputStream stream; // recorded under the 0.02 s step
    stream.SetFinishFrame(3000);
    // 0.02f x 3000 rounds to 60.0f in single precision, so the stream's time is 60,000 ms.
    EXPECT_EQ(stream.FinishTimeMsec(), 60000);
    EXPECT_EQ(stream.StandardFinishTimeMsec(), 60000);
    // FinishTime multiplies in double precision, where 0.02f is slightly less than 0.02 and the
    // product stays just below 60 s. Cutting that to whole milliseconds would give 59,999, which
    // is why the millisecond time cannot simply be derived from it.
    EXPECT_DOUBLE_EQ(stream.FinishTime(), 3000.0 * static_cast<double>(0.02f));
}

// ---- Playback lookups ----

class InputStreamLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mStream.SetInput(100, -1.0f, 0.0f, false);
        mStream.SetInput(102, 1.0f, 1.0f, true);
        // Puts the search position back to the start after recording, so each test begins its
        // lookups from the same place.
        mStream.ResetSearchIndex();
    }
    InputStream mStream;
};

// All rows ask the same stream, so their order is part of the test. An entry counts only for
// frames after its own: 102 is still answered by the entry at 100, and 103 is the first to see the
// entry at 102. The step from 500 back to 100 has to pass both entries again and end at zero.
TEST_F(InputStreamLookup, AnswersTheNewestEntryBelowTheFrameAsked)
{
    struct Case
    {
        std::uint32_t frame;
        float x; // 0 when no entry lies below
    };
    // 101 after 103 walks back again.
    const Case sequence[] = {{99, 0.0f},   {100, 0.0f}, {101, -1.0f}, {102, -1.0f}, {103, 1.0f},
                             {101, -1.0f}, {500, 1.0f}, {100, 0.0f},  {102, -1.0f}};
    for (const Case& c : sequence)
    {
        EXPECT_FLOAT_EQ(Read(mStream, c.frame).x, c.x) << "frame " << c.frame;
    }
}

// Before the first entry the lookup answers centred axes and no jump, so playback may ask for
// input from a run in which nothing was pressed.
TEST_F(InputStreamLookup, EmptyStreamAnswersZeros)
{
    InputStream empty;
    const Input in = Read(empty, 10);
    EXPECT_EQ(in.x, 0.0f);
    EXPECT_EQ(in.y, 0.0f);
    EXPECT_FALSE(in.jump);
}

// Unlike inputs, keyframes are not carried forward: 50, 399 and 401 find nothing although a
// keyframe lies below each of them. The rows also go back, from 400 to 100 and from 401 to 0,
// which a search that only moves forward would miss.
TEST(InputStreamKeyframes, OnlyTheExactFrameIsAnswered)
{
    InputStream stream;
    stream.SetSimData(0, Vector3(1, 0, 0), Vector3(0, 0, 1));
    stream.SetSimData(100, Vector3(2, 0, 0), Vector3(0, 0, 2));
    stream.SetSimData(400, Vector3(3, 0, 0), Vector3(0, 0, 3), Vector3(0, 0, 1));
    InputStream::SimData data;
    struct Case
    {
        std::uint32_t frame;
        bool found;
        float x;
    };
    const Case sequence[] = {{0, true, 1},   {50, false, 0}, {100, true, 2},  {399, false, 0},
                             {400, true, 3}, {100, true, 2}, {401, false, 0}, {0, true, 1}};
    for (const Case& c : sequence)
    {
        EXPECT_EQ(stream.GetSimData(c.frame, data), c.found) << "frame " << c.frame;
        if (c.found)
        {
            EXPECT_EQ(data.Frame, c.frame);
            EXPECT_FLOAT_EQ(data.Position.x, c.x);
        }
    }
    ASSERT_TRUE(stream.GetSimData(400, data));
    EXPECT_TRUE(data.HasDirection());
    ASSERT_TRUE(stream.GetSimData(100, data));
    EXPECT_TRUE(data.HasVelocity());
    EXPECT_FALSE(data.HasDirection());
    // The lookup of frame 400 left the direction (0, 0, 1) in data. A keyframe without a direction
    // has to write zero over it, or the old direction would pass for its own.
    EXPECT_EQ(data.Direction, Vector3::Zero());
}

// ---- The version 8 record ----

void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

/// Settings block of a default TrackPlayerSettings as version 8 writes it.
std::vector<std::uint8_t> DefaultSettingsBlock(BinaryWriter w = {})
{
    w.WriteFloat(0.34f); // edges
    w.WriteFloat(0.33f); // glide
    w.WriteFloat(0.33f); // turning
    // The number of parts precedes the parts, which lets a reader step over places it does not
    // know. An unset part is written as 0, so the list takes 20 bytes and the whole block 12 + 4 +
    // 20 + 6 = 42.
    w.WriteInt32(10);
    for (int i = 0; i < 10; ++i)
    {
        w.WriteInt16(0);
    }
    // Primary colour, then secondary, three bytes each and no alpha: blue and red. Decoding gives
    // both an alpha of 1.
    for (std::uint8_t b : {0, 0, 255, 255, 0, 0})
    {
        w.WriteUInt8(b);
    }
    return w.TakeBytes();
}

// A stream without a run still writes a complete record of 82 bytes: 4 for the version, 42 for the
// settings block, 4 for country, start number and sex, and 32 for the eight values after them.
TEST(InputStreamRecord, FreshStreamWritesTheDefaultVersion8Record)
{
    InputStream stream;
    BinaryWriter w;
    w.WriteInt32(8);
    std::vector<std::uint8_t> expected = w.TakeBytes();
    Append(expected, DefaultSettingsBlock());
    w.WriteUInt16(11); // AT
    w.WriteUInt8(1);   // start number
    w.WriteUInt8(0);   // male
    w.WriteInt32(0);   // no input
    // From here the order is SimUpdateFrames, the step in seconds, the finish frame, the start
    // factor, the physics version and the app version.
    w.WriteInt32(100);
    w.WriteFloat(0.02f);
    w.WriteUInt32(0);
    w.WriteFloat(0.0f);
    w.WriteUInt32(3);
    w.WriteUInt32(0);
    w.WriteInt32(0); // no keyframes
    Append(expected, w.TakeBytes());
    EXPECT_EQ(stream.GetRecordBytes(), expected);

    InputStream decoded(stream.GetEncodedData());
    ASSERT_TRUE(decoded.IsValid());
    const TrackPlayerSettings& s = *decoded.GetPlayerSettings();
    EXPECT_FLOAT_EQ(s.SkiSettings.Turning, 0.33f);
    EXPECT_FLOAT_EQ(s.SkiSettings.Glide, 0.33f);
    EXPECT_FLOAT_EQ(s.SkiSettings.Edges, 0.34f);
    EXPECT_EQ(s.PlayerOutfit.PrimaryColor, engine::Color(0, 0, 1, 1));
    EXPECT_EQ(s.PlayerOutfit.SecondaryColor, engine::Color(1, 0, 0, 1));
    EXPECT_EQ(s.PlayerOutfit.Sex, PlayerOutfitDefinition::ESex::Male);
    EXPECT_EQ(s.PlayerOutfit.StartNumber, 1);
    EXPECT_EQ(s.PlayerOutfit.CountryCode, "AT");
    for (EPlayerItemType part : PlayerOutfitDefinition::OUTFIT_PARTS)
    {
        EXPECT_EQ(s.PlayerOutfit.GetPart(part), 0);
    }
    EXPECT_EQ(decoded.Mode(), InputStream::EMode::Replay);
    EXPECT_EQ(decoded.FrameCount(), 0);
    // IsValid speaks only of the decoding and HasData of the content, so a valid replay can still
    // be empty.
    EXPECT_FALSE(decoded.HasData());
}

/// A small recorded run with every kind of field set.
std::unique_ptr<InputStream> SampleRun()
{
    auto stream = std::make_unique<InputStream>();
    auto settings = std::make_shared<TrackPlayerSettings>();
    settings->SkiSettings.Turning = 0.5f;
    settings->SkiSettings.Glide = 0.25f;
    settings->SkiSettings.Edges = 0.25f;
    PlayerOutfitDefinition& outfit = settings->PlayerOutfit;
    outfit.SetPart(EPlayerItemType::Dress, 12);
    outfit.SetPart(EPlayerItemType::Helmet, 305);
    outfit.SetPart(EPlayerItemType::Sticks, 7);
    // Colour channels are cut to bytes: 0.5 x 255 = 127.5 is stored as 127 and comes back as 127 /
    // 255, which is what ExpectSampleRun compares with.
    outfit.PrimaryColor = engine::Color(1.0f, 0.5f, 0.0f, 1.0f);
    outfit.SecondaryColor = engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    // The record holds an index instead of the text, so the lower case is lost and decoding gives
    // CH.
    outfit.CountryCode = "ch";
    outfit.StartNumber = 42;
    outfit.Sex = PlayerOutfitDefinition::ESex::Female;
    stream->SetPlayerSettings(settings);
    stream->SetPhysicsVersion(5);
    stream->SetAppVersion(27);
    stream->SetStartFactor(0.75f);
    stream->SetInput(25, 0.5f, -0.25f, false);
    stream->SetInput(40, -1.0f, 1.0f, true);
    // This keyframe has a direction and the next one has none, so they are written as types 2 and
    // 1 and differ in length: 41 and 29 bytes.
    stream->SetSimData(0, Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, 4.0f), Vector3(0.0f, 0.0f, 1.0f));
    stream->SetSimData(100, Vector3(5.0f, 6.0f, 7.0f), Vector3(-1.0f, 0.5f, 8.0f));
    stream->SetFinishFrame(3000);
    return stream;
}

// Fails when the field order changes, even if writer and reader change together and the round trip
// still works. The three ski factors go out as edges, glide and turning, not in the order in which
// SampleRun sets them.
TEST(InputStreamRecord, SampleRunWritesEveryFieldInOrder)
{
    auto stream = SampleRun();
    BinaryWriter w;
    w.WriteInt32(8);
    w.WriteFloat(0.25f);
    w.WriteFloat(0.25f);
    w.WriteFloat(0.5f);
    w.WriteInt32(10);
    // The place in the list says which part is meant: Dress is 0, Helmet 1 and Sticks 9.
    for (std::int16_t item : {12, 305, 0, 0, 0, 0, 0, 0, 0, 7})
    {
        w.WriteInt16(item);
    }
    // 0.4 x 255 = 102.000008 and 0.6 x 255 = 153.000015 in single precision.
    for (std::uint8_t b : {255, 127, 0, 51, 102, 153})
    {
        w.WriteUInt8(b);
    }
    w.WriteUInt16(42); // CH
    w.WriteUInt8(42);
    w.WriteUInt8(1);
    w.WriteInt32(2);
    w.WriteUInt32(25);
    w.WriteUInt8(190);
    // The recorded -0.25 gives 0.75 x 127 = 95.25, cut to 95.
    w.WriteUInt8(95);
    w.WriteBool(false);
    w.WriteUInt32(40);
    w.WriteUInt8(0);
    w.WriteUInt8(254);
    w.WriteBool(true);
    w.WriteInt32(100);
    w.WriteFloat(0.02f);
    w.WriteUInt32(3000);
    w.WriteFloat(0.75f);
    w.WriteUInt32(5);
    w.WriteUInt32(27);
    w.WriteInt32(2);
    w.WriteUInt32(0);
    w.WriteUInt8(2);
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 1.0f})
    {
        w.WriteFloat(f);
    }
    w.WriteUInt32(100);
    w.WriteUInt8(1);
    for (float f : {5.0f, 6.0f, 7.0f, -1.0f, 0.5f, 8.0f})
    {
        w.WriteFloat(f);
    }
    EXPECT_EQ(stream->GetRecordBytes(), w.Bytes());
}

// The replay text of SampleRun() as this build first wrote it. Decoding must keep reading it whatever the
// compressor writes later.
constexpr const char* GOLDEN_V8 = "42AAgQY7CGaw5wISPAyGjAwogJ3hfz2DcdpMLQYtRiYgXxKI98UzaIDk/"
                                  "jGmAEmu64ttdnCD+A72rEBSGoiZoLqBdIM9SAaIHBCGNiCz7UGGAG1dABQ8AMQPgLhhP8hFQOwIAA==";

// Used both for a fresh round trip and for GOLDEN_V8. That text is fixed, so a value changed in
// SampleRun and here makes the golden test fail.
void ExpectSampleRun(InputStream& decoded)
{
    ASSERT_TRUE(decoded.IsValid());
    const TrackPlayerSettings& s = *decoded.GetPlayerSettings();
    EXPECT_FLOAT_EQ(s.SkiSettings.Turning, 0.5f);
    EXPECT_FLOAT_EQ(s.SkiSettings.Glide, 0.25f);
    EXPECT_FLOAT_EQ(s.SkiSettings.Edges, 0.25f);
    EXPECT_EQ(s.PlayerOutfit.GetPart(EPlayerItemType::Dress), 12);
    EXPECT_EQ(s.PlayerOutfit.GetPart(EPlayerItemType::Helmet), 305);
    EXPECT_EQ(s.PlayerOutfit.GetPart(EPlayerItemType::Sticks), 7);
    EXPECT_EQ(s.PlayerOutfit.PrimaryColor, engine::Color(1.0f, 127.0f / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(s.PlayerOutfit.SecondaryColor, engine::Color(51.0f / 255.0f, 102.0f / 255.0f, 153.0f / 255.0f, 1.0f));
    EXPECT_EQ(s.PlayerOutfit.CountryCode, "CH");
    EXPECT_EQ(s.PlayerOutfit.StartNumber, 42);
    EXPECT_EQ(s.PlayerOutfit.Sex, PlayerOutfitDefinition::ESex::Female);
    EXPECT_EQ(decoded.PhysicsVersion(), 5u);
    EXPECT_EQ(decoded.AppVersion(), 27u);
    EXPECT_FLOAT_EQ(decoded.StartFactor(), 0.75f);
    EXPECT_EQ(decoded.FinishFrame(), 3000u);
    EXPECT_FLOAT_EQ(decoded.FixedTimestep(), 0.02f);
    EXPECT_EQ(decoded.SimUpdateFrames(), 100);
    ASSERT_EQ(decoded.FrameCount(), 2);
    EXPECT_EQ(decoded.InputData()[1].Frame, 40u);
    EXPECT_TRUE(decoded.InputData()[1].JumpKey);
    // Frame 26 is the first to see the entry at 25. The axes are compared with their quantised
    // values, about 0.496 for the recorded 0.5 and -0.252 for -0.25.
    const Input in = Read(decoded, 26);
    EXPECT_FLOAT_EQ(in.x, 190.0f / 127.0f - 1.0f);
    EXPECT_FLOAT_EQ(in.y, 95.0f / 127.0f - 1.0f);
    InputStream::SimData key;
    ASSERT_TRUE(decoded.GetSimData(0, key));
    EXPECT_EQ(key.DataType, InputStream::SimData::EDataType::PositionVelocityDirection);
    EXPECT_EQ(key.Direction, Vector3(0, 0, 1));
    ASSERT_TRUE(decoded.GetSimData(100, key));
    EXPECT_EQ(key.DataType, InputStream::SimData::EDataType::PositionVelocity);
    EXPECT_EQ(key.Velocity, Vector3(-1.0f, 0.5f, 8.0f));
}

// The physics version line is checked before anything is decoded, so it must come from encoding.
// The three lines checked at the end belong to reading the text back.
TEST(InputStreamRecord, SampleRunSurvivesEncodeAndDecode)
{
    LogCapture log;
    auto stream = SampleRun();
    const std::string text = stream->GetEncodedData();
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "inputstream physics version: 5"));
    InputStream decoded(text);
    ExpectSampleRun(decoded);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "Got replay version 8, current version is 8"));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "input stream was recorded with app version 27"));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "input stream physics version 5 app version 27"));
}

// Best yields a text as short as the shorter of the other two. Writing the decoded stream again
// must give the same bytes, so quantising may lose precision only once: 0.5 became 127, and 127 /
// 255 has to be written as 127 again.
TEST(InputStreamRecord, RunsAreWrittenAtTheBestCompressionAndEveryLevelReadsBack)
{
    LogCapture log;
    auto stream = SampleRun();
    const std::vector<std::uint8_t> record = stream->GetRecordBytes();
    const std::string best = InputStream::EncodeRecord(record, InputStream::ECompression::Best);
    const std::string fastest = InputStream::EncodeRecord(record, InputStream::ECompression::Fastest);
    const std::string level9 = InputStream::EncodeRecord(record, InputStream::ECompression::Level9);
    EXPECT_EQ(stream->GetEncodedData(), best);
    EXPECT_EQ(best.size(), std::min(fastest.size(), level9.size()));
    for (const std::string& text : {best, fastest, level9})
    {
        InputStream decoded(text);
        ASSERT_TRUE(decoded.IsValid());
        EXPECT_EQ(decoded.GetRecordBytes(), record);
    }
}

// A round trip cannot notice a change made to writer and reader alike. This fixed text can, and it
// stands for replays already stored.
TEST(InputStreamRecord, GoldenVersion8TextDecodes)
{
    InputStream decoded(GOLDEN_V8);
    ExpectSampleRun(decoded);
}

// The record holds a position in a list of country codes, and the case of the letters does not
// matter when a code is looked up. An unknown code such as XX is written as AT, index 11, with one
// error logged.
TEST(InputStreamRecord, CountryCodesMapToTheirIndex)
{
    struct Case
    {
        const char* code;
        std::uint16_t index;
        const char* decoded;
        bool logsError;
    };
    const Case cases[] = {{"de", 56, "DE", false},
                          {"AD", 0, "AD", false},
                          {"ZW", 248, "ZW", false},
                          {"XX", 11, "AT", true},
                          {"", 11, "AT", true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        InputStream stream;
        stream.GetPlayerSettings()->PlayerOutfit.CountryCode = c.code;
        const std::vector<std::uint8_t> record = stream.GetRecordBytes();
        // Skips the version, three ski factors, the part count, ten parts and six colour bytes, 46
        // bytes in all, to reach the country index, which is stored low byte first.
        const std::size_t at = 4 + 12 + 4 + 20 + 6;
        EXPECT_EQ(record[at] | (record[at + 1] << 8), c.index) << c.code;
        // Counted before the record is decoded, so the error can only come from writing it.
        EXPECT_EQ(log.Count(LogLevel::Error), c.logsError ? 1u : 0u) << c.code;
        InputStream decoded(InputStream::EncodeRecord(record));
        EXPECT_EQ(decoded.GetPlayerSettings()->PlayerOutfit.CountryCode, c.decoded) << c.code;
    }
}

// ---- Reading older and newer versions from hand-built records ----

struct OldRecord
{
    // The only data member, which keeps the struct an aggregate that tests fill as
    // OldRecord{version}.
    std::int32_t version = 1;
    // Adds each group of fields from the version that introduced it, in the order of the stream. A
    // version 3 record, for example, has settings, step and finish frame, but no country, start
    // factor or physics version, and its keyframe has no type byte.
    std::vector<std::uint8_t> Build() const
    {
        BinaryWriter w;
        w.WriteInt32(version);
        if (version >= 2)
        {
            w.WriteFloat(0.1f); // edges
            w.WriteFloat(0.2f); // glide
            w.WriteFloat(0.7f); // turning
            w.WriteInt32(12);   // more parts than this build knows; 10 and 11 are ignored
            for (std::int16_t item : {3, 4, 0, 6, 0, 99, 98, 97, 9, 10, 11, 12})
            {
                w.WriteInt16(item);
            }
            for (std::uint8_t b : {255, 0, 0, 0, 255, 0})
            {
                w.WriteUInt8(b);
            }
        }
        if (version >= 8)
        {
            w.WriteUInt16(300); // beyond the list: the last code
            w.WriteUInt8(7);
            w.WriteUInt8(5); // any non-zero byte is female
        }
        w.WriteInt32(1);
        w.WriteUInt32(60);
        w.WriteUInt8(254);
        w.WriteUInt8(127);
        w.WriteBool(false);
        if (version >= 2)
        {
            w.WriteInt32(50);
        }
        if (version >= 3)
        {
            w.WriteFloat(0.02f);
            w.WriteUInt32(1500);
        }
        if (version >= 4)
        {
            w.WriteFloat(0.6f);
        }
        if (version >= 6)
        {
            w.WriteUInt32(4);
        }
        if (version >= 7)
        {
            w.WriteUInt32(19);
        }
        w.WriteInt32(1);
        w.WriteUInt32(100);
        if (version >= 5)
        {
            w.WriteUInt8(2);
            for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f})
            {
                w.WriteFloat(f);
            }
        }
        else
        {
            // Position, four dropped values, velocity, direction.
            for (float f : {1.0f, 2.0f, 3.0f, -1.0f, -1.0f, -1.0f, -1.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f})
            {
                w.WriteFloat(f);
            }
        }
        w.WriteUInt32(0xDEADBEEF); // trailing data a newer writer might add
        return w.TakeBytes();
    }
};

// Versions 0 to 9 reach from before the first settings block to one beyond the 8 written now; 9 is
// read by the rules of 8. Missing fields get fixed values that need not match a new stream: a
// missing start factor reads as 1, while a new stream has 0.
TEST(InputStreamVersions, OlderVersionsFillTheFieldsTheyLack)
{
    for (std::int32_t version = 0; version <= 9; ++version)
    {
        SCOPED_TRACE("version " + std::to_string(version));
        LogCapture log;
        InputStream decoded(InputStream::EncodeRecord(OldRecord{version}.Build()));
        ASSERT_TRUE(decoded.IsValid());
        const TrackPlayerSettings& s = *decoded.GetPlayerSettings();
        const PlayerOutfitDefinition& o = s.PlayerOutfit;
        if (version >= 2)
        {
            EXPECT_FLOAT_EQ(s.SkiSettings.Edges, 0.1f);
            EXPECT_FLOAT_EQ(s.SkiSettings.Glide, 0.2f);
            EXPECT_FLOAT_EQ(s.SkiSettings.Turning, 0.7f);
            EXPECT_EQ(o.GetPart(EPlayerItemType::Dress), 3);
            EXPECT_EQ(o.GetPart(EPlayerItemType::Helmet), 4);
            EXPECT_EQ(o.GetPart(EPlayerItemType::Ski), 6);
            EXPECT_EQ(o.GetPart(EPlayerItemType::Goggles), 9);
            EXPECT_EQ(o.GetPart(EPlayerItemType::Sticks), 10);
            EXPECT_EQ(o.OutfitValues.count(EPlayerItemType::Startpoints), 0u);
            EXPECT_EQ(o.PrimaryColor, engine::Color(1, 0, 0, 1));
            EXPECT_EQ(o.SecondaryColor, engine::Color(0, 1, 0, 1));
            EXPECT_EQ(decoded.SimUpdateFrames(), 50);
        }
        else
        {
            EXPECT_FLOAT_EQ(s.SkiSettings.Turning, 0.33f);
            EXPECT_FLOAT_EQ(s.SkiSettings.Edges, 0.34f);
            EXPECT_TRUE(o.OutfitValues.empty());
            EXPECT_EQ(o.PrimaryColor, engine::Color(0, 0, 1, 1));
            // Neither version stores this number, yet they differ: version 1 is read as 100 and
            // version 0 as 0.
            EXPECT_EQ(decoded.SimUpdateFrames(), version == 1 ? 100 : 0);
        }
        if (version >= 8)
        {
            EXPECT_EQ(o.CountryCode, "ZW");
            EXPECT_EQ(o.StartNumber, 7);
            EXPECT_EQ(o.Sex, PlayerOutfitDefinition::ESex::Female);
        }
        else
        {
            EXPECT_EQ(o.CountryCode, "AT");
            EXPECT_EQ(o.StartNumber, 1);
            EXPECT_EQ(o.Sex, PlayerOutfitDefinition::ESex::Male);
        }
        EXPECT_EQ(decoded.FrameCount(), 1);
        EXPECT_EQ(decoded.FinishFrame(), version >= 3 ? 1500u : 0u);
        EXPECT_EQ(decoded.FinishTimeMsec(), version >= 3 ? 30000 : 0);
        EXPECT_FLOAT_EQ(decoded.StartFactor(), version >= 4 ? 0.6f : 1.0f);
        EXPECT_EQ(decoded.PhysicsVersion(), version >= 6 ? 4u : 3u);
        EXPECT_EQ(log.HasLine(LogLevel::Info, "no physics version in inputstream, defaulting to 3"), version < 6);
        EXPECT_EQ(decoded.AppVersion(), version >= 7 ? 19u : 0u);
        InputStream::SimData key;
        ASSERT_TRUE(decoded.GetSimData(100, key));
        EXPECT_EQ(key.DataType, InputStream::SimData::EDataType::PositionVelocityDirection);
        EXPECT_EQ(key.Position, Vector3(1, 2, 3));
        EXPECT_EQ(key.Velocity, Vector3(4, 5, 6));
        EXPECT_EQ(key.Direction, Vector3(7, 8, 9));
    }
}

TEST(InputStreamVersions, RecordedStepOtherThanTheCurrentOneIsLoggedAndUsed)
{
    OldRecord record{3};
    std::vector<std::uint8_t> bytes = record.Build();
    // Patch the stored step (after version, settings block and one input entry) to 0.01.
    const std::size_t at = 4 + 12 + 4 + 24 + 6 + 4 + 7 + 4;
    BinaryWriter step;
    step.WriteFloat(0.01f);
    // Overwrites four bytes at offset 65 and leaves the length alone, so the fields behind keep
    // their places. The offset fits version 3 only; version 8 has four more bytes ahead of the
    // input count.
    std::copy(step.Bytes().begin(), step.Bytes().end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    LogCapture log;
    InputStream decoded(InputStream::EncodeRecord(bytes));
    ASSERT_TRUE(decoded.IsValid());
    EXPECT_FLOAT_EQ(decoded.FixedTimestep(), 0.01f);
    // The time follows the recorded step, 1500 x 0.01 s = 15 s, and not the 30 s that 0.02 s would
    // give.
    EXPECT_EQ(decoded.FinishTimeMsec(), 15000);
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "error, fixed timestep in inputstream differs 0.01 <> 0.02"));
}

// ---- Undecodable texts ----

std::vector<std::uint8_t> WithKeyframeType(std::uint8_t type)
{
    InputStream stream;
    stream.SetSimData(0, Vector3(1, 2, 3));
    std::vector<std::uint8_t> bytes = stream.GetRecordBytes();
    // Counting from the end works because the single keyframe is the last thing in the record.
    bytes[bytes.size() - 13] = type; // frame(4) type(1) position(12): the type byte
    return bytes;
}

// SampleRun's record has 166 bytes. Keeping 30 ends it within the outfit parts (bytes 20 to 39),
// keeping 120 within the first keyframe (bytes 96 to 136). The length kept has to be below 166,
// since resize would otherwise append zeros.
std::vector<std::uint8_t> Truncated(std::size_t keep)
{
    std::vector<std::uint8_t> bytes = SampleRun()->GetRecordBytes();
    bytes.resize(keep);
    return bytes;
}

std::vector<std::uint8_t> WithInputCount(std::int32_t count)
{
    std::vector<std::uint8_t> bytes = InputStream().GetRecordBytes();
    BinaryWriter w;
    w.WriteInt32(count);
    // The input count of a stream without input starts at byte 50, after the version, the settings
    // block, the country, the start number and the sex. At 7 bytes an entry, a count of 0x7FFFFFFF
    // means about 15 GB, a product that no longer fits 32 bits.
    std::copy(w.Bytes().begin(), w.Bytes().end(), bytes.begin() + 50);
    return bytes;
}

// A text that cannot be decoded does not make the constructor throw. It leaves a stream in replay
// mode that reports itself invalid, so callers have to ask IsValid before they use it.
TEST(InputStreamDecoding, RejectsBrokenTextsWithTheReason)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* reason;
    };
    // One byte over the limit. Zeros compress very well, so the text is short and only the
    // inflated size can give it away.
    const std::vector<std::uint8_t> zeros(InputStream::MAX_INFLATED_BYTES + 1, 0);
    const Case cases[] = {
        {"not base64", "abc", ""},
        {"base64 of no deflate stream", Base64::Encode(std::string_view("plain text here")), ""},
        {"empty text", "", ""},
        {"record ends early", InputStream::EncodeRecord(Truncated(30)), ""},
        {"record ends inside the keyframes", InputStream::EncodeRecord(Truncated(120)), ""},
        {"negative input count", InputStream::EncodeRecord(WithInputCount(-1)), "negative input count"},
        {"input count beyond the data", InputStream::EncodeRecord(WithInputCount(0x7FFFFFFF)),
         "input count exceeds the record"},
        {"unknown keyframe type", InputStream::EncodeRecord(WithKeyframeType(3)), "unknown keyframe type 3"},
        {"inflates beyond 1 MiB", InputStream::EncodeRecord(zeros), "inflated replay exceeds 1 MiB"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        InputStream decoded(c.text);
        EXPECT_FALSE(decoded.IsValid()) << c.name;
        EXPECT_EQ(decoded.Mode(), InputStream::EMode::Replay) << c.name;
        // Looks for a part of a line, so the log may say more after the stated reason.
        EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("could not parse replay, error: ") + c.reason)) << c.name;
    }
}
} // namespace
} // namespace korveld
