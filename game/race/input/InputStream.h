#pragma once

#include "engine/core/Result.h"
#include "engine/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{
namespace engine
{
class BinaryReader;
}

class TrackPlayerSettings;

/// The input of one run: the live racer records the player's input changes (steering and pose quantised to bytes,
/// the jump key) with periodic keyframes of the skier's state written by the physics; a ghost plays a decoded
/// stream back frame by frame. The stream also carries what a re-simulation needs: ski settings and outfit, start
/// factor, fixed-step length, finish frame, physics version and build number.
///
/// The replay text is the version 8 little-endian record, raw DEFLATE compressed, as padded Base64. Versions 1 to 8
/// are read (a higher version is read as 8). The text comes from the server, so decoding checks every length,
/// caps counts by the bytes that remain and the inflated size at MAX_INFLATED_BYTES, and rejects unknown keyframe
/// types instead of reading on out of step.
class InputStream
{
public:
    /// Record version written.
    static constexpr std::int32_t VERSION = 8;
    /// Keyframe interval written, frames.
    static constexpr std::int32_t SIM_UPDATE_FRAMES = 100;
    /// Largest inflated record accepted, bytes (a 20-minute run needs well under 300 KiB).
    static constexpr std::size_t MAX_INFLATED_BYTES = 1024 * 1024;
    /// Physics version of streams recorded before the version was stored.
    static constexpr std::uint32_t DEFAULT_PHYSICS_VERSION = 3;

    enum class EMode : std::int32_t
    {
        Recording = 0,
        Replay = 1,
    };

    /// One input change. A byte b stands for b / 127 - 1 (0 is -1, 127 is 0, 254 is +1).
    struct Data
    {
        Data() = default;
        Data(std::uint32_t frame, std::uint8_t x, std::uint8_t y, bool jump)
            : Frame(frame), Xaxis(x), Yaxis(y), JumpKey(jump)
        {
        }
        /// Same bytes and jump flag (the frame is not compared).
        bool Equals(const Data& data) const { return Equals(data.Xaxis, data.Yaxis, data.JumpKey); }
        bool Equals(std::uint8_t x, std::uint8_t y, bool jump) const
        {
            return Xaxis == x && Yaxis == y && JumpKey == jump;
        }

        /// Race frame at which the change was recorded.
        std::uint32_t Frame = 0;
        std::uint8_t Xaxis = 0;
        std::uint8_t Yaxis = 0;
        bool JumpKey = false;
    };

    /// One keyframe of the skier's state.
    struct SimData
    {
        /// Stored numbers.
        enum class EDataType : std::uint8_t
        {
            Position = 0,
            PositionVelocity = 1,
            PositionVelocityDirection = 2,
        };

        SimData() = default;
        SimData(std::uint32_t frame, const engine::Vector3& position)
            : Frame(frame), DataType(EDataType::Position), Position(position)
        {
        }
        SimData(std::uint32_t frame, const engine::Vector3& position, const engine::Vector3& velocity)
            : Frame(frame), DataType(EDataType::PositionVelocity), Position(position), Velocity(velocity)
        {
        }
        SimData(std::uint32_t frame, const engine::Vector3& position, const engine::Vector3& velocity,
                const engine::Vector3& direction)
            : Frame(frame), DataType(EDataType::PositionVelocityDirection), Position(position), Velocity(velocity),
              Direction(direction)
        {
        }

        bool HasPosition() const { return true; }
        bool HasVelocity() const { return DataType != EDataType::Position; }
        bool HasDirection() const { return DataType == EDataType::PositionVelocityDirection; }

        std::uint32_t Frame = 0;
        EDataType DataType = EDataType::Position;
        engine::Vector3 Position;
        engine::Vector3 Velocity;
        engine::Vector3 Direction;
    };

    /// How a replay text is compressed. A run is encoded once, when it is uploaded, so the best compression is
    /// worth its time: Best keeps the smaller of zlib's fastest and highest levels (Level9 alone is often larger on
    /// replay records). Every level reads back alike.
    enum class ECompression
    {
        Fastest,
        Level9,
        Best,
    };

    /// The fixed step of races, seconds: recorded streams carry it, and a stream of another step is logged.
    static constexpr float STANDARD_FIXED_STEP = 0.02f;

    /// A recording stream: empty, default settings, keyframe interval 100, recorded at `fixedTimestep` seconds per
    /// frame (the race's fixed step), start factor 0, valid, physics version 3, app version 0.
    explicit InputStream(float fixedTimestep = STANDARD_FIXED_STEP);
    /// A replay stream decoded from `serializedData`; IsValid() tells whether decoding succeeded. Apart from the
    /// settings record (default until decoded) every field starts at zero. A stream recorded at another fixed step
    /// than `raceFixedStep` (the step it will be raced at) is logged.
    explicit InputStream(std::string_view serializedData, float raceFixedStep = STANDARD_FIXED_STEP);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // ---- Recording ----

    /// Records the input at race frame `frame` (axes -1..1; NaN counts as 0). An unchanged input records nothing;
    /// a change at the last entry's frame or the one after amends that entry; anything else appends.
    void SetInput(std::uint32_t frame, float xAxis, float yAxis, bool jumpKey);
    /// Stores the power-start factor while no input has been recorded yet.
    void SetStartFactor(float startFactor);
    /// Shares the racer's settings record (not copied): later changes to it are encoded.
    void SetPlayerSettings(std::shared_ptr<TrackPlayerSettings> settings);
    /// Set only in Recording mode.
    void SetPhysicsVersion(std::uint32_t version);
    void SetAppVersion(std::uint32_t version);
    /// Stores the finish frame; logs an error when the race's step is not exactly 0.02 s.
    void SetFinishFrame(std::uint32_t frame);
    void SetSimData(std::uint32_t frame, const engine::Vector3& position);
    void SetSimData(std::uint32_t frame, const engine::Vector3& position, const engine::Vector3& velocity);
    void SetSimData(std::uint32_t frame, const engine::Vector3& position, const engine::Vector3& velocity,
                    const engine::Vector3& direction);
    /// Empties input and keyframes, start factor 0, Recording, valid, search index 0. Settings, interval, fixed
    /// step, finish frame and versions stay.
    void Clear();
    /// The replay text (version 8). Logs "inputstream physics version: " + version.
    std::string GetEncodedData() const;
    /// The uncompressed version 8 record (what GetEncodedData compresses).
    std::vector<std::uint8_t> GetRecordBytes() const;
    /// Replay text of any record: raw DEFLATE at `level`, then padded Base64 (tools, tests, fuzz seeds).
    static std::string EncodeRecord(const std::vector<std::uint8_t>& record, ECompression level = ECompression::Best);

    // ---- Playback ----

    /// The newest entry whose frame is below `frame`: steering, pose (-1..1) and jump; 0, 0, false when none.
    /// Walks from the previous answer, so increasing frames cost constant time.
    void GetInput(std::uint32_t frame, float& xAxis, float& yAxis, bool& jumpKey);
    /// The keyframe of exactly `frame`, or false.
    bool GetSimData(std::uint32_t frame, SimData& simData);
    /// The keyframe step of a simulation at the end of its tick of `frame`, on every SimUpdateFrames-th frame
    /// (nothing without an interval). Recording: stores position and velocity, with the direction every fourth
    /// interval, and answers false. Replaying: answers the recorded keyframe of the frame, or false.
    bool KeyframeStep(std::uint32_t frame, const engine::Vector3& position, const engine::Vector3& velocity,
                      const engine::Vector3& direction, SimData& recorded);
    /// Input search index back to 0 (the keyframe index stays).
    void ResetSearchIndex() { mCurrentIndex = 0; }
    /// Replaces this stream's content by the decoded replay text. On a failure logs
    /// "could not parse replay, error: " + reason and answers false; fields read before it keep their values.
    bool FromEncodedData(std::string_view data);
    /// Same as FromEncodedData on an already inflated record; answers the failure reason as a value.
    engine::Result<void> ReadRecord(const std::vector<std::uint8_t>& bytes);

    // ---- Reading ----

    bool IsValid() const { return mIsValid; }
    EMode Mode() const { return mMode; }
    void SetMode(EMode mode) { mMode = mode; }
    /// Any input entry or keyframe.
    bool HasData() const { return !mInputData.empty() || !mSimData.empty(); }
    /// Number of input entries.
    std::int32_t FrameCount() const { return static_cast<std::int32_t>(mInputData.size()); }
    std::int32_t SimUpdateFrames() const { return mSimUpdateFrames; }
    float StartFactor() const { return mStartFactor; }
    std::uint32_t FinishFrame() const { return mFinishFrame; }
    float FixedTimestep() const { return mFixedTimestep; }
    std::uint32_t PhysicsVersion() const { return mPhysicsVersion; }
    std::uint32_t AppVersion() const { return mAppVersion; }
    const std::shared_ptr<TrackPlayerSettings>& GetPlayerSettings() const { return mPlayerSettings; }
    /// FinishFrame x FixedTimestep in double precision, seconds.
    double FinishTime() const;
    /// FixedTimestep x FinishFrame x 1000 in single precision, truncated.
    std::int32_t FinishTimeMsec() const;
    /// FinishFrame x 20.
    std::int32_t StandardFinishTimeMsec() const;
    /// Always 0 (kept for callers of the stream's index form).
    std::int32_t FrameToIndex(std::uint32_t frame) const;
    /// Logs "frame F, x = X" per entry.
    void DebugLog() const;

    const std::vector<Data>& InputData() const { return mInputData; }
    const std::vector<SimData>& Keyframes() const { return mSimData; }
    /// Moves the keyframes out: the stream then replays open-loop, nothing pulls its skier back onto the recorded
    /// path (replay analysis: each recorded keyframe must be reached by the simulation alone).
    std::vector<SimData> TakeKeyframes();

private:
    struct ReplayTag
    {
    };

    /// The steps of ReadRecord, in the record's order: ski settings and outfit, the input entries, the run's
    /// settings (keyframe interval, fixed step, finish frame, start factor, physics and build versions), keyframes.
    engine::Result<void> ReadPlayerSettings(engine::BinaryReader& reader, std::int32_t version);
    engine::Result<void> ReadInputs(engine::BinaryReader& reader);
    engine::Result<void> ReadRunSettings(engine::BinaryReader& reader, std::int32_t version);
    engine::Result<void> ReadKeyframes(engine::BinaryReader& reader, std::int32_t version);

    std::int32_t mSimUpdateFrames = SIM_UPDATE_FRAMES;
    std::vector<Data> mInputData;
    std::vector<SimData> mSimData;
    std::int32_t mCurrentIndex = 0;
    std::int32_t mCurrentSimIndex = 0;
    std::shared_ptr<TrackPlayerSettings> mPlayerSettings;
    std::uint32_t mFinishFrame = 0;
    float mFixedTimestep = 0.0f;
    /// The fixed step of the race the stream records or is raced in.
    float mRaceFixedStep = STANDARD_FIXED_STEP;
    float mStartFactor = 0.0f;
    EMode mMode = EMode::Recording;
    bool mIsValid = true;
    std::uint32_t mPhysicsVersion = DEFAULT_PHYSICS_VERSION;
    std::uint32_t mAppVersion = 0;
};

} // namespace korveld
