/*
 * Holds a course as an ordered list of control points and converts it to and from Base64 text.
 * Decoding runs from `FromText` or `Deserialize` through `Decode`, which fills a separate
 * `DecodedTrack`, so a failed read leaves the definition untouched. Encoding runs the other way,
 * with `Serialize` wrapping the bytes of `SerializeBytes`. The block carries no field tags, so the
 * order of reads and the order of writes must agree for version 4. Control points live behind
 * unique pointers: growing or shifting the list moves no object, and callers may hold their
 * addresses.
 */
#include "game/model/TrackDefinition.h"

#include "engine/core/Log.h"
#include "game/model/util/Base64.h"
#include "engine/core/BinaryReader.h"
#include "engine/core/BinaryWriter.h"

#include <utility>

namespace korveld
{

using engine::BinaryReader;
using engine::BinaryWriter;

namespace
{

using engine::Result;

// Record sizes per stored version; counts read from data are capped by them before anything is allocated.
constexpr std::size_t RECORD_SIZE_V1_V2 = 30; // x, y, z, width, gate bool, checkpoint, two dropped floats, ice
// Four floats, two single bytes and the ice float: 16 + 2 + 4 = 22; the older layout adds 8 for
// its two dropped floats. The sizes must match what `ReadControlPoint` consumes, or the count
// check refuses good data or lets short data through.
constexpr std::size_t RECORD_SIZE_V3_V4 = 22; // x, y, z, width, gate byte, checkpoint, ice
constexpr std::size_t STAMP_SIZE = 16;

// Everything one decode produces; committed to the definition only when the whole block was read.
struct DecodedTrack
{
    std::int32_t version = 0;
    // Separates data that stores no anchors from data that stores anchor ids of 0; `Deserialize`
    // leaves the definition's anchors alone while this is false.
    bool hasAnchors = false;
    std::int32_t startAnchorId = 0;
    std::int32_t endAnchorId = 0;
    TrackDefinition::ControlPointList controlPoints;
    std::vector<TrackDefinition::Stamp> stamps;
};

std::string Truncated(const std::string& what, const std::string& detail)
{
    return "track data truncated in " + what + ": " + detail;
}

// Reads one control point record of the given version.
Result<std::unique_ptr<TrackDefinition::ControlPoint>> ReadControlPoint(BinaryReader& reader, std::int32_t version)
{
    using Cp = TrackDefinition::ControlPoint;
    auto fail = [](const std::string& e) { return Result<std::unique_ptr<Cp>>::Fail(Truncated("control point", e)); };
    auto cp = std::make_unique<Cp>();
    auto x = reader.ReadFloat();
    auto y = reader.ReadFloat();
    auto z = reader.ReadFloat();
    auto width = reader.ReadFloat();
    if (!x || !y || !z || !width)
    {
        return fail(!x ? x.Error() : !y ? y.Error() : !z ? z.Error() : width.Error());
    }
    cp->Position = {x.Value(), y.Value(), z.Value()};
    cp->Width = width.Value();
    if (version >= 4)
    {
        auto gate = reader.ReadUInt8();
        if (!gate)
        {
            return fail(gate.Error());
        }
        cp->GateType = static_cast<TrackDefinition::EGateType>(gate.Value());
    }
    else
    {
        // Before version 4 the gate was a flag; any non-zero byte means a full gate (a stored 2 is not Inner).
        auto gate = reader.ReadBool();
        if (!gate)
        {
            return fail(gate.Error());
        }
        cp->GateType = gate.Value() ? TrackDefinition::EGateType::Both : TrackDefinition::EGateType::Hidden;
    }
    auto checkpoint = reader.ReadBool();
    if (!checkpoint)
    {
        return fail(checkpoint.Error());
    }
    cp->IsCheckpoint = checkpoint.Value();
    // Older records hold 8 more bytes before the ice strength. If they were not consumed, the
    // first would be taken for the ice and the next record would start at the wrong byte.
    if (version <= 2)
    {
        // Two floats of an old record layout that nothing uses any more.
        auto dropped1 = reader.ReadFloat();
        auto dropped2 = reader.ReadFloat();
        if (!dropped1 || !dropped2)
        {
            return fail(!dropped1 ? dropped1.Error() : dropped2.Error());
        }
    }
    auto ice = reader.ReadFloat();
    if (!ice)
    {
        return fail(ice.Error());
    }
    cp->IceStrength = ice.Value();
    return Result<std::unique_ptr<Cp>>::Ok(std::move(cp));
}

// Parses the block front to back: version, anchors (from version 2), control points, then stamps
// (from version 3). The version comes first because it decides which of the later parts exist and
// how long a record is.
Result<DecodedTrack> Decode(std::string_view text)
{
    auto bytes = Base64::Decode(text);
    if (!bytes)
    {
        return Result<DecodedTrack>::Fail("track data is not valid Base64: " + bytes.Error());
    }
    BinaryReader reader(bytes.Value());
    DecodedTrack track;

    auto version = reader.ReadInt32();
    if (!version)
    {
        return Result<DecodedTrack>::Fail(Truncated("version", version.Error()));
    }
    track.version = version.Value();
    // Nothing after the version is read, since a newer layout need not match this one;
    // `hasAnchors` stays false and both lists stay empty.
    if (track.version > TrackDefinition::VERSION)
    {
        // A newer game wrote this course: not an error, the definition comes back empty with its version.
        engine::Log::Warning("warning, track version " + std::to_string(track.version) + " newer than supported (" +
                             std::to_string(TrackDefinition::VERSION) + "), can not load");
        return Result<DecodedTrack>::Ok(std::move(track));
    }

    if (track.version > 1)
    {
        auto start = reader.ReadInt32();
        auto end = reader.ReadInt32();
        if (!start || !end)
        {
            return Result<DecodedTrack>::Fail(Truncated("anchor ids", !start ? start.Error() : end.Error()));
        }
        track.hasAnchors = true;
        track.startAnchorId = start.Value();
        track.endAnchorId = end.Value();
    }

    auto count = reader.ReadInt32();
    if (!count)
    {
        return Result<DecodedTrack>::Fail(Truncated("control point count", count.Error()));
    }
    if (count.Value() > 0)
    {
        const std::size_t recordSize = track.version <= 2 ? RECORD_SIZE_V1_V2 : RECORD_SIZE_V3_V4;
        // Checked before `reserve`, so a damaged count cannot ask for a huge allocation. With 100
        // bytes left, a version 4 count of 4 needs 88 and passes, while 5 needs 110 and is
        // refused.
        if (!reader.CanHold(count.Value(), recordSize))
        {
            return Result<DecodedTrack>::Fail("track data truncated: " + std::to_string(count.Value()) +
                                              " control points do not fit in the " +
                                              std::to_string(reader.Remaining()) + " bytes left");
        }
        track.controlPoints.reserve(static_cast<std::size_t>(count.Value()));
        for (std::int32_t i = 0; i < count.Value(); ++i)
        {
            auto cp = ReadControlPoint(reader, track.version);
            if (!cp)
            {
                return Result<DecodedTrack>::Fail(cp.Error());
            }
            track.controlPoints.push_back(std::move(cp).Value());
        }
    }

    if (track.version >= 3)
    {
        auto stampCount = reader.ReadInt32();
        if (!stampCount)
        {
            return Result<DecodedTrack>::Fail(Truncated("stamp count", stampCount.Error()));
        }
        if (stampCount.Value() > 0)
        {
            if (!reader.CanHold(stampCount.Value(), STAMP_SIZE))
            {
                return Result<DecodedTrack>::Fail("track data truncated: " + std::to_string(stampCount.Value()) +
                                                  " stamps do not fit in the " + std::to_string(reader.Remaining()) +
                                                  " bytes left");
            }
            track.stamps.reserve(static_cast<std::size_t>(stampCount.Value()));
            for (std::int32_t i = 0; i < stampCount.Value(); ++i)
            {
                auto spline = reader.ReadFloat();
                auto length = reader.ReadFloat();
                auto strength = reader.ReadFloat();
                auto type = reader.ReadUInt32();
                if (!spline || !length || !strength || !type)
                {
                    return Result<DecodedTrack>::Fail(Truncated("stamp", "record " + std::to_string(i)));
                }
                track.stamps.push_back({spline.Value(), length.Value(), strength.Value(), type.Value()});
            }
        }
    }
    // Bytes after the last record are ignored.
    return Result<DecodedTrack>::Ok(std::move(track));
}

} // namespace

TrackDefinition::TrackDefinition() = default;

TrackDefinition::TrackDefinition(std::int32_t startAnchorId) : StartAnchorId(startAnchorId) {}

// Starts from zeros instead of the in-class -1 and 4, so whatever the data does not set shows as 0
// after `FromText`.
TrackDefinition::TrackDefinition(FromTextTag) : StartAnchorId(0), EndAnchorId(0), Version(0) {}

Result<TrackDefinition> TrackDefinition::FromText(std::string_view data)
{
    TrackDefinition definition{FromTextTag{}};
    auto decoded = definition.Deserialize(data);
    if (!decoded)
    {
        return Result<TrackDefinition>::Fail(decoded.Error());
    }
    return Result<TrackDefinition>::Ok(std::move(definition));
}

// The index answered holds only until a point before it is inserted or deleted; the point's
// address stays the same for as long as the list owns it.
int TrackDefinition::AddControlPoint(const engine::Vector3& position, const engine::Vector3& normal, EGateType gateType,
                                     bool splitTime, float width, float iceStrength)
{
    auto cp = std::make_unique<ControlPoint>();
    cp->Position = position;
    cp->Normal = normal;
    cp->GateType = gateType;
    cp->IsCheckpoint = splitTime;
    cp->Width = width;
    cp->IceStrength = iceStrength;
    mControlpoints.push_back(std::move(cp));
    return static_cast<int>(mControlpoints.size()) - 1;
}

int TrackDefinition::AddControlPoint(const engine::Vector3& position, const engine::Vector3& normal, bool hasGate,
                                     bool splitTime, float width, float iceStrength)
{
    return AddControlPoint(position, normal, hasGate ? EGateType::Both : EGateType::Hidden, splitTime, width,
                           iceStrength);
}

int TrackDefinition::InsertControlPoint(int index, const engine::Vector3& position, EGateType gateType, bool splitTime,
                                        float width, float ice)
{
    const int count = static_cast<int>(mControlpoints.size());
    // An index equal to the count is valid and inserts at the end. With 3 points, 3 is accepted; 4
    // and -1 are logged and append, answering 3, so callers should use the answer rather than the
    // index they passed.
    if (index < 0 || index > count)
    {
        engine::Log::Error("InsertControlPoint: index " + std::to_string(index) + " outside 0.." +
                           std::to_string(count) + ", appending");
        return AddControlPoint(position, engine::Vector3::Up(), gateType, splitTime, width, ice);
    }
    auto cp = std::make_unique<ControlPoint>();
    cp->Position = position;
    cp->Normal = engine::Vector3::Up();
    cp->GateType = gateType;
    cp->IsCheckpoint = splitTime;
    cp->Width = width;
    cp->IceStrength = ice;
    // Only the owning pointers shift, so addresses held elsewhere stay valid, while remembered
    // indices from `index` on are now one too low.
    mControlpoints.insert(mControlpoints.begin() + index, std::move(cp));
    return index;
}

int TrackDefinition::InsertControlPoint(int index, const engine::Vector3& position, bool hasGate, bool splitTime,
                                        float width, float ice)
{
    return InsertControlPoint(index, position, hasGate ? EGateType::Both : EGateType::Hidden, splitTime, width, ice);
}

// Destroys the point, so pointers to it must be dropped before this call. The points behind it
// move down one index but keep their addresses.
void TrackDefinition::DeleteControlPoint(int idx)
{
    KV_GUARD_VOID(idx >= 0 && idx < static_cast<int>(mControlpoints.size()),
                  "DeleteControlPoint: index " + std::to_string(idx) + " out of range");
    mControlpoints.erase(mControlpoints.begin() + idx);
}

TrackDefinition::ControlPoint* TrackDefinition::GetFirst() const
{
    return mControlpoints.empty() ? nullptr : mControlpoints.front().get();
}

TrackDefinition::ControlPoint* TrackDefinition::GetLast() const
{
    return mControlpoints.empty() ? nullptr : mControlpoints.back().get();
}

TrackDefinition::ControlPoint* TrackDefinition::GetCp(int index) const
{
    return mControlpoints[static_cast<std::size_t>(index)].get();
}

// `Normal` and `SampleIndex` are not written, so after a round trip they are back at their
// defaults. Two control points and one stamp give 20 + 2 * 22 + 16 = 80 bytes.
std::vector<std::uint8_t> TrackDefinition::SerializeBytes() const
{
    BinaryWriter writer;
    // Always the version 4 layout, whatever version the definition was read from.
    writer.WriteInt32(VERSION);
    writer.WriteInt32(StartAnchorId);
    writer.WriteInt32(EndAnchorId);
    writer.WriteInt32(static_cast<std::int32_t>(mControlpoints.size()));
    for (const auto& cp : mControlpoints)
    {
        writer.WriteFloat(cp->Position.x);
        writer.WriteFloat(cp->Position.y);
        writer.WriteFloat(cp->Position.z);
        writer.WriteFloat(cp->Width);
        writer.WriteUInt8(static_cast<std::uint8_t>(cp->GateType));
        writer.WriteBool(cp->IsCheckpoint);
        writer.WriteFloat(cp->IceStrength);
    }
    // Written even when it is 0: from version 3 on, `Decode` answers an error if the stamp count
    // is missing.
    writer.WriteInt32(static_cast<std::int32_t>(mStamps.size()));
    for (const Stamp& stamp : mStamps)
    {
        writer.WriteFloat(stamp.SplinePosition);
        writer.WriteFloat(stamp.Length);
        writer.WriteFloat(stamp.Strength);
        writer.WriteUInt32(stamp.StampTypeIndex);
    }
    return writer.TakeBytes();
}

// Base64 turns each started group of 3 bytes into 4 characters, so a block of 80 bytes makes 27
// groups and a text of 108 characters.
std::string TrackDefinition::Serialize() const
{
    const std::vector<std::uint8_t> bytes = SerializeBytes();
    std::string text = Base64::Encode(bytes);
    engine::Log::Info("track base64 length = " + std::to_string(text.size()));
    return text;
}

// Touches the members only after `Decode` has succeeded. Version 1 data and data newer than
// version 4 bring no anchors, so the present ones remain; newer data still replaces the control
// points, with an empty list.
Result<void> TrackDefinition::Deserialize(std::string_view data)
{
    auto decoded = Decode(data);
    if (!decoded)
    {
        return Result<void>::Fail(decoded.Error());
    }
    DecodedTrack& track = decoded.Value();
    Version = track.version;
    if (track.hasAnchors)
    {
        StartAnchorId = track.startAnchorId;
        EndAnchorId = track.endAnchorId;
    }
    // The former control points are destroyed here, so pointers obtained earlier from `GetCp`,
    // `GetFirst` or `Checkpoints` must not be used afterwards.
    mControlpoints = std::move(track.controlPoints);
    // The stamp list is appended to, not replaced; the constructor from text hands it over empty.
    for (const Stamp& stamp : track.stamps)
    {
        mStamps.push_back(stamp);
    }
    return Result<void>::Ok();
}

float TrackDefinition::Length() const
{
    float length = 0.0f;
    // Starting at 1 pairs each point with its predecessor and skips the loop for 0 or 1 points,
    // without a `size() - 1` that would wrap on an empty list. Points (0,0,0), (3,4,0) and
    // (3,4,12) give 5 + 12 = 17.
    for (std::size_t i = 1; i < mControlpoints.size(); ++i)
    {
        length += engine::Vector3::Distance(mControlpoints[i - 1]->Position, mControlpoints[i]->Position);
    }
    return length;
}

float TrackDefinition::HeightDrop() const
{
    if (mControlpoints.size() < 2)
    {
        return 0.0f;
    }
    // Only the two ends count, whatever lies between them. From height 1500 to 1200 the answer is
    // 300; a course that ends higher than it starts gives a negative value.
    return mControlpoints.front()->Position.y - mControlpoints.back()->Position.y;
}

// The pointers are borrowed from this definition, and the list is a snapshot that does not follow
// later changes to `IsCheckpoint`.
std::vector<TrackDefinition::ControlPoint*> TrackDefinition::Checkpoints() const
{
    std::vector<ControlPoint*> result;
    for (const auto& cp : mControlpoints)
    {
        if (cp->IsCheckpoint)
        {
            result.push_back(cp.get());
        }
    }
    return result;
}

// Compares addresses, so a copy with equal values is not found. For a plain point, checkpoint A, a
// plain point and checkpoint B, it answers 0 for A, 1 for B and -1 for either plain point.
int TrackDefinition::GetCheckpointIndex(const ControlPoint* cp) const
{
    int index = 0;
    for (const auto& own : mControlpoints)
    {
        if (!own->IsCheckpoint)
        {
            continue;
        }
        if (own.get() == cp)
        {
            return index;
        }
        ++index;
    }
    return -1;
}

} // namespace korveld
