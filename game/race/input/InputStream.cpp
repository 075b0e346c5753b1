/*
 * Records a run as input changes and keyframes, turns it into compact text, and decodes that text
 * for playback. When recording, SetInput and SetSimData append entries, GetRecordBytes lays them
 * out in a fixed field order, and EncodeRecord compresses the result and writes it as Base64.
 * Decoding runs the other way: FromEncodedData unpacks the text and ReadRecord passes one reader
 * through four steps in that same order. Playback looks up inputs and keyframes by frame, starting
 * from a remembered index that recording also moves. Both searches rely on entries standing in
 * ascending frame order.
 */
#include "game/race/input/InputStream.h"

#include "engine/core/Log.h"
#include "game/model/TrackPlayerSettings.h"
#include "game/model/util/Base64.h"
#include "engine/core/BinaryReader.h"
#include "engine/core/BinaryWriter.h"
#include "game/model/util/CountryCodes.h"
#include "game/race/input/LogText.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace korveld
{

using engine::BinaryReader;
using engine::BinaryWriter;

using engine::Log;
using engine::Result;
using engine::Vector3;

namespace
{

constexpr int ITEM_TYPE_COUNT = 10;
// Index stored for a code missing from the country list. It has to stay the position of AT, which
// the log message in CountryIndex names.
constexpr int COUNTRY_FALLBACK_INDEX = 11;

/// (int)clamp(value, 0, 255) truncated toward zero; NaN gives 0.
std::uint8_t ToByte(float value)
{
    // The negated test also catches NaN, because comparisons with NaN are false. Both bounds must
    // be handled before the cast, since converting an out-of-range float to an integer is
    // undefined.
    if (!(value > 0.0f))
    {
        return 0;
    }
    if (value >= 255.0f)
    {
        return 255;
    }
    return static_cast<std::uint8_t>(value);
}

/// Axis value -1..1 as its byte: (int)clamp((v + 1) * 127, 0, 255) in single precision.
std::uint8_t QuantiseAxis(float value)
{
    // NaN must become 0 before the mapping, so that it is stored as the centre byte 127; passed on
    // as NaN it would end as byte 0, which reads back as -1. An ordinary value such as 0.5 gives
    // 1.5 * 127 = 190.5 and is stored as 190.
    if (std::isnan(value))
    {
        value = 0.0f;
    }
    return ToByte((value + 1.0f) * 127.0f);
}

// Inverse of QuantiseAxis up to the truncation: 127 gives exactly 0, while 190, stored for 0.5,
// gives about 0.496.
float AxisValue(std::uint8_t b)
{
    return static_cast<float>(b) / 127.0f - 1.0f;
}

// Converts toward zero and pins values outside the int range to its ends, because a plain cast of
// such a double is undefined. NaN fails the first comparison too and is sorted out inside that
// branch, giving 0.
std::int32_t SaturateToInt(double value)
{
    if (!(value > static_cast<double>(std::numeric_limits<std::int32_t>::min())))
    {
        return std::isnan(value) ? 0 : std::numeric_limits<std::int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

std::uint16_t CountryIndex(const std::string& code)
{
    std::string upper = code;
    for (char& c : upper)
    {
        // The cast to unsigned char is required: toupper is undefined for negative values other
        // than EOF, and a plain char may be negative.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const int index = CountryCodes::IndexOf(upper);
    if (index < 0)
    {
        // An unlisted code does not stop the encoding; the run is stored with the fallback
        // country.
        Log::Error("country code not in the country list, using AT");
        return COUNTRY_FALLBACK_INDEX;
    }
    return static_cast<std::uint16_t>(index);
}

Result<std::vector<std::uint8_t>> Deflate(const std::vector<std::uint8_t>& input, int zlibLevel)
{
    z_stream stream{};
    // Negative window bits select raw DEFLATE with a 32 KiB window, without zlib header or
    // checksum. Inflate has to use the same -15, or it would look for a header that is not there.
    if (deflateInit2(&stream, zlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        return Result<std::vector<std::uint8_t>>::Fail("deflate initialisation failed");
    }
    // deflateBound gives the largest size the compressed data can take, so the single Z_FINISH
    // call below has room to complete and no output loop is needed. It must follow the
    // initialisation, whose parameters it takes into account.
    std::vector<std::uint8_t> output(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::size_t written = output.size() - stream.avail_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
    {
        return Result<std::vector<std::uint8_t>>::Fail("deflate did not finish");
    }
    output.resize(written);
    return Result<std::vector<std::uint8_t>>::Ok(std::move(output));
}

// Unpacks through a fixed 16 KiB chunk, so the output grows only by bytes actually produced and
// the size limit can be applied while unpacking, not after it.
Result<std::vector<std::uint8_t>> Inflate(const std::vector<std::uint8_t>& input, std::size_t limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
    {
        return Result<std::vector<std::uint8_t>>::Fail("inflate initialisation failed");
    }
    std::vector<std::uint8_t> output;
    std::uint8_t chunk[16384];
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    int status = Z_OK;
    while (status != Z_STREAM_END)
    {
        // inflate advances both fields, so each round has to point them back at the whole chunk.
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        // Truncated input ends here as well: once the input is used up, a call that can make no
        // progress returns Z_BUF_ERROR, so the loop cannot spin. Each failing exit must call
        // inflateEnd itself to release zlib's state.
        if (status != Z_OK && status != Z_STREAM_END)
        {
            inflateEnd(&stream);
            return Result<std::vector<std::uint8_t>>::Fail(status == Z_BUF_ERROR ? "compressed data ends early"
                                                                                 : "data does not inflate");
        }
        const std::size_t produced = sizeof(chunk) - stream.avail_out;
        // Tested before the append, so the output never grows past the limit; a record of exactly
        // the limit is accepted.
        if (output.size() + produced > limit)
        {
            inflateEnd(&stream);
            return Result<std::vector<std::uint8_t>>::Fail("inflated replay exceeds 1 MiB");
        }
        output.insert(output.end(), chunk, chunk + produced);
    }
    inflateEnd(&stream);
    return Result<std::vector<std::uint8_t>>::Ok(std::move(output));
}

/// Reads a field or leaves the enclosing function with the reader's error.
#define KV_READ(var, expr)                                                                                             \
    auto var##Result = (expr);                                                                                         \
    if (!var##Result)                                                                                                  \
    {                                                                                                                  \
        return Result<void>::Fail(var##Result.Error());                                                                \
    }                                                                                                                  \
    const auto var = var##Result.Value()

Result<Vector3> ReadVector(BinaryReader& reader)
{
    // Three separate statements fix the order x, y, z that WriteVector uses; as arguments of one
    // call the reads could run in any order.
    auto x = reader.ReadFloat();
    auto y = reader.ReadFloat();
    auto z = reader.ReadFloat();
    if (!x || !y || !z)
    {
        return Result<Vector3>::Fail("record ends inside a vector");
    }
    return Result<Vector3>::Ok(Vector3(x.Value(), y.Value(), z.Value()));
}

void WriteVector(BinaryWriter& writer, const Vector3& v)
{
    writer.WriteFloat(v.x);
    writer.WriteFloat(v.y);
    writer.WriteFloat(v.z);
}

} // namespace

// The step goes into two fields: mFixedTimestep is written to the record and used for the finish
// time, while mRaceFixedStep is only compared and logged.
InputStream::InputStream(float fixedTimestep)
    : mPlayerSettings(std::make_shared<TrackPlayerSettings>()), mFixedTimestep(fixedTimestep),
      mRaceFixedStep(fixedTimestep)
{
}

// The interval and physics version are set to zero in place of the recording defaults, so that a
// field an old record lacks does not look recorded.
InputStream::InputStream(std::string_view serializedData, float raceFixedStep)
    : mSimUpdateFrames(0), mPlayerSettings(std::make_shared<TrackPlayerSettings>()), mRaceFixedStep(raceFixedStep),
      mPhysicsVersion(0)
{
    // FromEncodedData only returns its outcome, so it is kept here for IsValid. The mode becomes
    // Replay even when decoding failed.
    mIsValid = FromEncodedData(serializedData);
    mMode = EMode::Replay;
}

InputStream::~InputStream() = default;

void InputStream::SetInput(std::uint32_t frame, float xAxis, float yAxis, bool jumpKey)
{
    // Quantising first makes the comparison below work on bytes, so a change too small to alter
    // the stored byte adds no entry: 0.5 and 0.501 both become 190.
    const std::uint8_t x = QuantiseAxis(xAxis);
    const std::uint8_t y = QuantiseAxis(yAxis);
    if (!mInputData.empty())
    {
        Data& last = mInputData.back();
        if (last.Equals(x, y, jumpKey))
        {
            return;
        }
        // An entry is first used by the step after the one that sees its frame, so until then it may be amended.
        if (frame == last.Frame || frame == last.Frame + 1)
        {
            // The entry keeps its own frame. After an entry at frame 10, a change at 11 overwrites
            // that entry, while one at 12 is appended.
            last.Xaxis = x;
            last.Yaxis = y;
            last.JumpKey = jumpKey;
            return;
        }
    }
    mInputData.emplace_back(frame, x, y, jumpKey);
    // Points the search at the newest entry, so a lookup while recording starts at the end of the
    // list.
    mCurrentIndex = static_cast<std::int32_t>(mInputData.size()) - 1;
}

void InputStream::SetStartFactor(float startFactor)
{
    if (mInputData.empty())
    {
        mStartFactor = startFactor;
    }
}

void InputStream::SetPlayerSettings(std::shared_ptr<TrackPlayerSettings> settings)
{
    // Null is ignored, which keeps mPlayerSettings non-null; GetRecordBytes dereferences it
    // without a test.
    if (settings)
    {
        mPlayerSettings = std::move(settings);
    }
}

void InputStream::SetPhysicsVersion(std::uint32_t version)
{
    // A replay keeps the version decoded from its record, whatever the running game sets; the same
    // holds for the app version below.
    if (mMode == EMode::Recording)
    {
        mPhysicsVersion = version;
    }
}

void InputStream::SetAppVersion(std::uint32_t version)
{
    if (mMode == EMode::Recording)
    {
        mAppVersion = version;
    }
}

void InputStream::SetFinishFrame(std::uint32_t frame)
{
    mFinishFrame = frame;
    // An exact float comparison. The frame is stored in either case, but StandardFinishTimeMsec
    // counts 20 ms per frame and so matches only races at the standard step.
    if (mRaceFixedStep != STANDARD_FIXED_STEP)
    {
        Log::Error("fixedDeltaTime = " + LogText::Float(mRaceFixedStep));
    }
}

// The overloads differ in the keyframe type that the SimData constructor sets, and that type later
// decides which vectors GetRecordBytes writes.
void InputStream::SetSimData(std::uint32_t frame, const Vector3& position)
{
    mSimData.emplace_back(frame, position);
    mCurrentSimIndex = static_cast<std::int32_t>(mSimData.size()) - 1;
}

void InputStream::SetSimData(std::uint32_t frame, const Vector3& position, const Vector3& velocity)
{
    mSimData.emplace_back(frame, position, velocity);
    mCurrentSimIndex = static_cast<std::int32_t>(mSimData.size()) - 1;
}

void InputStream::SetSimData(std::uint32_t frame, const Vector3& position, const Vector3& velocity,
                             const Vector3& direction)
{
    mSimData.emplace_back(frame, position, velocity, direction);
    mCurrentSimIndex = static_cast<std::int32_t>(mSimData.size()) - 1;
}

void InputStream::Clear()
{
    // Emptying the inputs also lets SetStartFactor take effect again, as it acts only while there
    // are none.
    mInputData.clear();
    mSimData.clear();
    mStartFactor = 0.0f;
    mMode = EMode::Recording;
    mIsValid = true;
    mCurrentIndex = 0;
    mCurrentSimIndex = 0;
}

void InputStream::GetInput(std::uint32_t frame, float& xAxis, float& yAxis, bool& jumpKey)
{
    // Set before the search, so both early returns leave the caller with neutral input.
    xAxis = 0.0f;
    yAxis = 0.0f;
    jumpKey = false;
    const auto count = static_cast<std::int32_t>(mInputData.size());
    if (count == 0)
    {
        return;
    }
    // The clamp allows the index to equal count, one past the end; the backward loop steps down
    // before it reads. With entries at frames 10, 20 and 30, asking for 25 moves forward to 30 and
    // back to 20, while asking for 20 stops at 20 and steps back to 10, because an input applies
    // only after its own frame.
    std::int32_t a = std::clamp(mCurrentIndex, 0, count);
    while (a < count && mInputData[static_cast<std::size_t>(a)].Frame < frame)
    {
        ++a;
    }
    // Walk back to the newest entry strictly below the frame asked (the hint may lie past it when earlier
    // frames are asked again).
    do
    {
        --a;
        if (a < 0)
        {
            // No entry lies before the frame: the neutral values stand and the remembered index is
            // left as it was.
            return;
        }
    } while (mInputData[static_cast<std::size_t>(a)].Frame >= frame);
    mCurrentIndex = a;
    const Data& entry = mInputData[static_cast<std::size_t>(a)];
    xAxis = AxisValue(entry.Xaxis);
    yAxis = AxisValue(entry.Yaxis);
    jumpKey = entry.JumpKey;
}

bool InputStream::KeyframeStep(std::uint32_t frame, const engine::Vector3& position, const engine::Vector3& velocity,
                               const engine::Vector3& direction, SimData& recorded)
{
    // Also protects the remainder below from a division by zero, as a decoded interval may be zero
    // or negative.
    if (mSimUpdateFrames <= 0)
    {
        return false;
    }
    const auto interval = static_cast<std::uint32_t>(mSimUpdateFrames);
    if (frame % interval != 0u)
    {
        return false;
    }
    if (mMode == EMode::Recording)
    {
        // With an interval of 100, frames 0, 400 and 800 store the direction too, while 100, 200
        // and 300 store position and velocity only.
        if (frame % (4u * interval) == 0u)
        {
            SetSimData(frame, position, velocity, direction);
        }
        else
        {
            SetSimData(frame, position, velocity);
        }
        return false;
    }
    // The arguments describing the current state are not used in a replay; the caller gets the
    // recorded state and decides what to do with it.
    return GetSimData(frame, recorded);
}

bool InputStream::GetSimData(std::uint32_t frame, SimData& simData)
{
    // Clears the result first, so a caller that gets false does not keep an older keyframe.
    simData = SimData();
    const auto count = static_cast<std::int32_t>(mSimData.size());
    if (count == 0)
    {
        return false;
    }
    std::int32_t a = std::clamp(mCurrentSimIndex, 0, count);
    // Unlike GetInput, this search includes the frame itself. With keyframes at 100 and 200,
    // asking for 200 runs past the end and steps back onto 200. If several share a frame, the last
    // one is found.
    while (a < count && mSimData[static_cast<std::size_t>(a)].Frame <= frame)
    {
        ++a;
    }
    do
    {
        --a;
        if (a < 0)
        {
            return false;
        }
    } while (mSimData[static_cast<std::size_t>(a)].Frame > frame);
    mCurrentSimIndex = a;
    const SimData& keyframe = mSimData[static_cast<std::size_t>(a)];
    // Asking for 150 lands on keyframe 100 and answers false; the index has already been moved
    // there, so the next search starts close by.
    if (keyframe.Frame != frame)
    {
        return false;
    }
    simData = keyframe;
    return true;
}

double InputStream::FinishTime() const
{
    return static_cast<double>(mFinishFrame) * static_cast<double>(mFixedTimestep);
}

std::int32_t InputStream::FinishTimeMsec() const
{
    // The float arithmetic and the order of the factors are part of the result: the product is
    // truncated, so computing it in double could shift it by a millisecond.
    const float msec = mFixedTimestep * static_cast<float>(mFinishFrame) * 1000.0f;
    return SaturateToInt(static_cast<double>(msec));
}

std::int32_t InputStream::StandardFinishTimeMsec() const
{
    // Computed in double because the frame count times 20 can exceed 32 bits; such a result is
    // pinned to the largest int.
    return SaturateToInt(static_cast<double>(mFinishFrame) * 20.0);
}

std::int32_t InputStream::FrameToIndex(std::uint32_t /*frame*/) const
{
    return 0;
}

void InputStream::DebugLog() const
{
    for (const Data& entry : mInputData)
    {
        // x is printed as the stored byte, so 127 means 0.
        Log::Info("frame " + std::to_string(entry.Frame) + ", x = " + std::to_string(entry.Xaxis));
    }
}

// The order and width of these writes are the record format. ReadRecord's steps must consume the
// same fields in the same order, so a change here needs a new VERSION and a matching version test
// in the reader.
std::vector<std::uint8_t> InputStream::GetRecordBytes() const
{
    BinaryWriter writer;
    const TrackPlayerSettings& settings = *mPlayerSettings;
    const PlayerOutfitDefinition& outfit = settings.PlayerOutfit;
    writer.WriteInt32(VERSION);
    writer.WriteFloat(settings.SkiSettings.Edges);
    writer.WriteFloat(settings.SkiSettings.Glide);
    writer.WriteFloat(settings.SkiSettings.Turning);
    // The count precedes the ids so that a reader with another number of item types can still find
    // the fields after them.
    writer.WriteInt32(ITEM_TYPE_COUNT);
    for (int part = 0; part < ITEM_TYPE_COUNT; ++part)
    {
        // Item ids travel in 16 bits.
        writer.WriteInt16(static_cast<std::int16_t>(outfit.GetPart(static_cast<EPlayerItemType>(part))));
    }
    // Alpha is not stored, and the reader sets it to 1. Components are truncated, so 0.5 becomes
    // 127.
    for (const engine::Color* color : {&outfit.PrimaryColor, &outfit.SecondaryColor})
    {
        writer.WriteUInt8(ToByte(color->r * 255.0f));
        writer.WriteUInt8(ToByte(color->g * 255.0f));
        writer.WriteUInt8(ToByte(color->b * 255.0f));
    }
    writer.WriteUInt16(CountryIndex(outfit.CountryCode));
    // Only the low byte is stored: 300 would read back as 44.
    writer.WriteUInt8(static_cast<std::uint8_t>(outfit.StartNumber & 0xFF));
    writer.WriteUInt8(outfit.Sex == PlayerOutfitDefinition::ESex::Female ? 1 : 0);
    writer.WriteInt32(static_cast<std::int32_t>(mInputData.size()));
    for (const Data& entry : mInputData)
    {
        writer.WriteUInt32(entry.Frame);
        writer.WriteUInt8(entry.Xaxis);
        writer.WriteUInt8(entry.Yaxis);
        writer.WriteBool(entry.JumpKey);
    }
    writer.WriteInt32(SIM_UPDATE_FRAMES);
    writer.WriteFloat(mFixedTimestep);
    writer.WriteUInt32(mFinishFrame);
    writer.WriteFloat(mStartFactor);
    writer.WriteUInt32(mPhysicsVersion);
    writer.WriteUInt32(mAppVersion);
    writer.WriteInt32(static_cast<std::int32_t>(mSimData.size()));
    for (const SimData& keyframe : mSimData)
    {
        writer.WriteUInt32(keyframe.Frame);
        // The type tells the reader how many vectors follow, giving records of 17, 29 or 41 bytes.
        // It must agree with the two tests below.
        writer.WriteUInt8(static_cast<std::uint8_t>(keyframe.DataType));
        WriteVector(writer, keyframe.Position);
        if (keyframe.HasVelocity())
        {
            WriteVector(writer, keyframe.Velocity);
        }
        if (keyframe.HasDirection())
        {
            WriteVector(writer, keyframe.Direction);
        }
    }
    return writer.TakeBytes();
}

std::string InputStream::GetEncodedData() const
{
    const std::vector<std::uint8_t> record = GetRecordBytes();
    Log::Info("inputstream physics version: " + std::to_string(mPhysicsVersion));
    return EncodeRecord(record);
}

std::string InputStream::EncodeRecord(const std::vector<std::uint8_t>& record, ECompression level)
{
    // Any raw DEFLATE stream reads back the same, whichever level wrote it: stored replays stay readable.
    auto compressed = Deflate(record, level == ECompression::Level9 ? Z_BEST_COMPRESSION : Z_BEST_SPEED);
    if (compressed && level == ECompression::Best)
    {
        // zlib's highest level matches lazily, which on replay records (bytes of input that change by small
        // steps) often writes a few per cent more than its fastest one: the smaller of the two is kept.
        auto slow = Deflate(record, Z_BEST_COMPRESSION);
        // If the second attempt fails or is no shorter, the fast result stays.
        if (slow && slow.Value().size() < compressed.Value().size())
        {
            compressed = std::move(slow);
        }
    }
    // The caller learns of a failure only through the empty string.
    if (!compressed)
    {
        Log::Error("could not encode replay: " + compressed.Error());
        return {};
    }
    return Base64::Encode(compressed.Value());
}

std::vector<InputStream::SimData> InputStream::TakeKeyframes()
{
    std::vector<SimData> keyframes = std::move(mSimData);
    // A moved-from vector has an unspecified content, so it is emptied explicitly.
    mSimData.clear();
    mCurrentSimIndex = 0;
    return keyframes;
}

bool InputStream::FromEncodedData(std::string_view data)
{
    // The lambda lets each stage leave with its own error while the logging stays in one place.
    Result<void> outcome = [&]() -> Result<void>
    {
        auto compressed = Base64::Decode(data);
        if (!compressed)
        {
            return Result<void>::Fail(compressed.Error());
        }
        auto record = Inflate(compressed.Value(), MAX_INFLATED_BYTES);
        if (!record)
        {
            return Result<void>::Fail(record.Error());
        }
        return ReadRecord(record.Value());
    }();
    // Reset here too, because a failure in Base64 or inflating never reaches ReadRecord.
    mCurrentIndex = 0;
    mCurrentSimIndex = 0;
    if (!outcome)
    {
        Log::Error("could not parse replay, error: " + outcome.Error());
        return false;
    }
    return true;
}

Result<void> InputStream::ReadRecord(const std::vector<std::uint8_t>& bytes)
{
    mCurrentIndex = 0;
    mCurrentSimIndex = 0;
    BinaryReader reader(bytes);
    KV_READ(version, reader.ReadInt32());
    Log::Info("Got replay version " + std::to_string(version) + ", current version is " + std::to_string(VERSION));
    // Each step runs only if the one before succeeded, since a failed step leaves the reader in
    // the middle of the record and later fields would be misread. The version tests are lower
    // bounds, which is why a higher version is read as 8.
    Result<void> step = ReadPlayerSettings(reader, version);
    if (step)
    {
        step = ReadInputs(reader);
    }
    if (step)
    {
        step = ReadRunSettings(reader, version);
    }
    if (step)
    {
        step = ReadKeyframes(reader, version);
    }
    return step;
}

Result<void> InputStream::ReadPlayerSettings(BinaryReader& reader, std::int32_t version)
{
    // A new object rather than a reset one: the old record may be shared with whoever passed it in
    // and must not change. Fields an older version lacks keep their defaults.
    mPlayerSettings = std::make_shared<TrackPlayerSettings>();
    TrackPlayerSettings& settings = *mPlayerSettings;
    PlayerOutfitDefinition& outfit = settings.PlayerOutfit;
    if (version >= 2)
    {
        KV_READ(edges, reader.ReadFloat());
        KV_READ(glide, reader.ReadFloat());
        KV_READ(turning, reader.ReadFloat());
        settings.SkiSettings.Edges = edges;
        settings.SkiSettings.Glide = glide;
        settings.SkiSettings.Turning = turning;
        KV_READ(partCount, reader.ReadInt32());
        if (partCount < 0)
        {
            return Result<void>::Fail("negative part count");
        }
        // Each id takes two bytes, so a count the remaining bytes cannot hold is refused before
        // the loop starts.
        if (!reader.CanHold(partCount, 2))
        {
            return Result<void>::Fail("part count exceeds the record");
        }
        for (std::int32_t part = 0; part < partCount; ++part)
        {
            // Read even when the part is unknown here, because skipping the read would misalign
            // the fields that follow. With fewer parts than known types, the rest keep their
            // defaults.
            KV_READ(item, reader.ReadInt16());
            if (part < ITEM_TYPE_COUNT)
            {
                outfit.SetPart(static_cast<EPlayerItemType>(part), item);
            }
        }
        for (engine::Color* color : {&outfit.PrimaryColor, &outfit.SecondaryColor})
        {
            KV_READ(r, reader.ReadUInt8());
            KV_READ(g, reader.ReadUInt8());
            KV_READ(b, reader.ReadUInt8());
            *color = engine::Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        }
    }
    if (version >= 8)
    {
        KV_READ(country, reader.ReadUInt16());
        KV_READ(startNumber, reader.ReadUInt8());
        KV_READ(sex, reader.ReadUInt8());
        // An index beyond the list becomes the last country, so CodeAt is given no index past the
        // end.
        const int index = std::min<int>(country, static_cast<int>(CountryCodes::COUNT) - 1);
        outfit.CountryCode = std::string(CountryCodes::CodeAt(index));
        outfit.StartNumber = startNumber;
        outfit.Sex = sex != 0 ? PlayerOutfitDefinition::ESex::Female : PlayerOutfitDefinition::ESex::Male;
    }
    return Result<void>::Ok();
}

Result<void> InputStream::ReadInputs(BinaryReader& reader)
{
    KV_READ(inputCount, reader.ReadInt32());
    if (inputCount < 0)
    {
        return Result<void>::Fail("negative input count");
    }
    // An entry is 7 bytes: four for the frame and one each for x, y and jump. The test comes
    // before reserve, so a corrupt count cannot request a huge allocation.
    if (!reader.CanHold(inputCount, 7))
    {
        return Result<void>::Fail("input count exceeds the record");
    }
    // Cleared only once the count is accepted; a record refused above leaves the earlier entries
    // in place.
    mInputData.clear();
    mInputData.reserve(static_cast<std::size_t>(inputCount));
    for (std::int32_t i = 0; i < inputCount; ++i)
    {
        KV_READ(frame, reader.ReadUInt32());
        KV_READ(x, reader.ReadUInt8());
        KV_READ(y, reader.ReadUInt8());
        KV_READ(jump, reader.ReadBool());
        mInputData.emplace_back(frame, x, y, jump);
    }
    return Result<void>::Ok();
}

Result<void> InputStream::ReadRunSettings(BinaryReader& reader, std::int32_t version)
{
    if (version >= 2)
    {
        KV_READ(interval, reader.ReadInt32());
        mSimUpdateFrames = interval;
    }
    else if (version == 1)
    {
        // Version 1 has no interval field and gets the constant. Below version 1 the interval
        // stays as it was, which after the decoding constructor is 0, so KeyframeStep does
        // nothing.
        mSimUpdateFrames = SIM_UPDATE_FRAMES;
    }
    if (version >= 3)
    {
        KV_READ(fixedStep, reader.ReadFloat());
        KV_READ(finishFrame, reader.ReadUInt32());
        mFixedTimestep = fixedStep;
        mFinishFrame = finishFrame;
        // A different step is logged but not refused; the stream keeps the recorded step, and its
        // finish times are computed from that.
        if (fixedStep != mRaceFixedStep)
        {
            Log::Info("error, fixed timestep in inputstream differs " + LogText::Float(fixedStep) + " <> " +
                      LogText::Float(mRaceFixedStep));
        }
    }
    if (version >= 4)
    {
        KV_READ(startFactor, reader.ReadFloat());
        mStartFactor = startFactor;
    }
    else
    {
        // Records before version 4 have no start factor and get 1, not the 0 that a new stream
        // starts with.
        mStartFactor = 1.0f;
    }
    if (version >= 6)
    {
        KV_READ(physicsVersion, reader.ReadUInt32());
        mPhysicsVersion = physicsVersion;
    }
    else
    {
        mPhysicsVersion = DEFAULT_PHYSICS_VERSION;
        Log::Info("no physics version in inputstream, defaulting to 3");
    }
    if (version >= 7)
    {
        // For older records the app version keeps the value it had before decoding.
        KV_READ(appVersion, reader.ReadUInt32());
        mAppVersion = appVersion;
        Log::Info("input stream was recorded with app version " + std::to_string(appVersion));
    }
    Log::Info("input stream physics version " + std::to_string(mPhysicsVersion) + " app version " +
              std::to_string(mAppVersion));
    return Result<void>::Ok();
}

Result<void> InputStream::ReadKeyframes(BinaryReader& reader, std::int32_t version)
{
    KV_READ(keyframeCount, reader.ReadInt32());
    if (keyframeCount < 0)
    {
        return Result<void>::Fail("negative keyframe count");
    }
    // The smallest keyframe record: frame, type and position (17 bytes); 56 bytes in the old layout.
    if (!reader.CanHold(keyframeCount, version >= 5 ? 17 : 56))
    {
        return Result<void>::Fail("keyframe count exceeds the record");
    }
    mSimData.clear();
    mSimData.reserve(static_cast<std::size_t>(keyframeCount));
    for (std::int32_t i = 0; i < keyframeCount; ++i)
    {
        KV_READ(frame, reader.ReadUInt32());
        if (version >= 5)
        {
            KV_READ(type, reader.ReadUInt8());
            // Refused before any vector is read, because the length of the record depends on its
            // type.
            if (type > 2)
            {
                return Result<void>::Fail("unknown keyframe type " + std::to_string(type));
            }
            KV_READ(position, ReadVector(reader));
            // Shorter types end early with continue, leaving the reader at the next keyframe.
            if (type == 0)
            {
                mSimData.emplace_back(frame, position);
                continue;
            }
            KV_READ(velocity, ReadVector(reader));
            if (type == 1)
            {
                mSimData.emplace_back(frame, position, velocity);
                continue;
            }
            KV_READ(direction, ReadVector(reader));
            mSimData.emplace_back(frame, position, velocity, direction);
        }
        else
        {
            KV_READ(position, ReadVector(reader));
            // The old layout has four floats between position and velocity. They are read and
            // dropped to reach the velocity: 4 + 12 + 16 + 12 + 12 gives the 56 bytes checked
            // above.
            for (int dropped = 0; dropped < 4; ++dropped)
            {
                KV_READ(ignored, reader.ReadFloat());
                (void)ignored;
            }
            KV_READ(velocity, ReadVector(reader));
            KV_READ(direction, ReadVector(reader));
            // Old keyframes carry all three vectors, so each one gets the full type.
            mSimData.emplace_back(frame, position, velocity, direction);
        }
    }
    return Result<void>::Ok();
}

} // namespace korveld
