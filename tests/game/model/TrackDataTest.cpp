/*
 * Checks how a track record turns its Base64 text into a course and how a list finds its entries.
 * TrackData::TrackDefinition returns a result that can fail, and a successful result may still
 * hold a null pointer, so the tests look at the two separately. CourseText supplies courses
 * without points in a chosen version.
 */
#include "game/model/TrackData.h"
#include "game/model/TrackList.h"

#include "engine/core/Log.h"
#include "game/model/util/Base64.h"
#include "engine/core/BinaryWriter.h"

#include <gtest/gtest.h>

namespace korveld
{

using engine::BinaryWriter;
namespace
{

std::string CourseText(int version)
{
    BinaryWriter writer;
    writer.WriteInt32(version);
    // The layout depends on the version: the two anchor ids are there from version 2 on, the stamp
    // count from version 3. A version 1 text is thus just two integers.
    if (version > 1)
    {
        writer.WriteInt32(1);
        writer.WriteInt32(2);
    }
    writer.WriteInt32(0); // no control points
    if (version >= 3)
    {
        writer.WriteInt32(0); // no stamps
    }
    return Base64::Encode(writer.Bytes());
}

TEST(TrackDataTest, FreeRideRecordYieldsAnEmptyCourseAtItsStart)
{
    TrackData data(12, "Powder");
    EXPECT_EQ(data.Id, "12");
    EXPECT_EQ(data.TrackName, "Powder");
    EXPECT_EQ(data.StartId, 12);
    EXPECT_EQ(data.RaceType, TrackRaceType::Downhill);

    data.RaceType = TrackRaceType::Free;
    TrackDefinition withPoints;
    withPoints.AddControlPoint({1.0f, 2.0f, 3.0f}, engine::Vector3::Up(), true, false, 10.0f, 0.0f);
    data.Data = withPoints.Serialize(); // ignored for free ride
    auto definition = data.TrackDefinition();
    ASSERT_TRUE(definition);
    ASSERT_NE(definition.Value(), nullptr);
    EXPECT_TRUE(definition.Value()->ControlPoints().empty());
    // Without course data the start anchor comes from the record's start id, and the end keeps the
    // -1 of a new definition.
    EXPECT_EQ(definition.Value()->StartAnchorId, 12);
    EXPECT_EQ(definition.Value()->EndAnchorId, -1);
    EXPECT_EQ(definition.Value()->Version, 4);
    EXPECT_TRUE(data.IsSupportedVersion());
}

TEST(TrackDataTest, DefinitionAndSupportedVersionByData)
{
    struct Case
    {
        const char* name;
        std::string data;
        // Empty data decodes successfully to a null definition, so this is separate from decodes.
        // Version 5 gives a definition that is present but not supported.
        bool yieldsDefinition;
        bool decodes;
        bool supported;
    };
    const Case cases[] = {
        {"empty data", "", false, true, false},
        {"version 4", CourseText(4), true, true, true},
        {"version 1", CourseText(1), true, true, true},
        {"version 5", CourseText(5), true, true, false},
        {"not Base64", "###", false, false, false},
        {"truncated", Base64::Encode(std::string_view("\x04\x00\x00", 3)), false, false, false},
    };
    engine::LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackData data;
        data.RaceType = TrackRaceType::Slalom;
        data.Data = c.data;
        auto definition = data.TrackDefinition();
        EXPECT_EQ(static_cast<bool>(definition), c.decodes);
        // The value is looked at only after success; a failed result has no definition to inspect.
        if (definition)
        {
            EXPECT_EQ(definition.Value() != nullptr, c.yieldsDefinition);
        }
        EXPECT_EQ(data.IsSupportedVersion(), c.supported);
    }
}

TEST(TrackDataTest, EveryCallDecodesANewDefinition)
{
    TrackData data;
    data.Data = CourseText(4);
    auto a = data.TrackDefinition();
    auto b = data.TrackDefinition();
    ASSERT_TRUE(a && b);
    // Each caller gets its own object, so changing one decoded course leaves the other alone.
    EXPECT_NE(a.Value().get(), b.Value().get());
}

TEST(TrackListTest, LookupsByIdAndIndex)
{
    TrackList list;
    EXPECT_EQ(list.Get(0), nullptr);
    list.Add("a");
    list.Add("b");
    list.Add("a");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(-1), nullptr);
    // Count is one past the last index, so this and -1 are the two nearest invalid indices.
    EXPECT_EQ(list.Get(list.Count()), nullptr);
    EXPECT_EQ(list.Get(1)->Id, "b");
    EXPECT_EQ(list.Get(std::string_view("A")), nullptr); // case-sensitive

    auto record = std::make_shared<TrackData>();
    record->TrackName = "first a";
    list.SetTrackData("a", record);
    EXPECT_EQ(list.Get(0)->TrackData, record); // the first of duplicates
    EXPECT_EQ(list.Get(2)->TrackData, nullptr);
    EXPECT_EQ(list.Get(std::string_view("a")), list.Get(0));

    // An unknown id is ignored; no entry is added for it.
    list.SetTrackData("unknown", std::make_shared<TrackData>());
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace korveld
