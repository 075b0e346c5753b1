#pragma once

#include "engine/core/Result.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld
{

/// A course: its control points from start to finish, its stamps and the terrain anchors it is tied to. It travels
/// as Base64 text of a small little-endian binary block (version 4 written, versions 1 to 4 read).
class TrackDefinition
{
public:
    /// Format version this build writes.
    static constexpr std::int32_t VERSION = 4;
    /// Version used inside the authoring editor; equal to VERSION, so every build writes 4.
    static constexpr std::int32_t DEV_VERSION = 4;

    /// Gate at a control point; stored as one byte with these numbers.
    enum class EGateType : std::uint8_t
    {
        Hidden = 0,
        Both = 1,
        Inner = 2,
        Vertical = 3,
    };

    /// One control point. Control points have a stable identity: the definition owns them, while course segments,
    /// gates and the editor keep non-owning pointers to them, write into them and compare them by address.
    class ControlPoint
    {
    public:
        /// World position in metres; the course renderer writes the ground-projected position back.
        engine::Vector3 Position;
        /// Gate width in metres.
        float Width = 0.0f;
        /// Run time only: index of the renderer's sample point at this control point.
        std::int32_t SampleIndex = 0;
        /// Run time only: ground normal (zero after decoding until a renderer projects the course).
        engine::Vector3 Normal;
        EGateType GateType = EGateType::Hidden;
        /// A split time is taken here.
        bool IsCheckpoint = false;
        /// Ice strength, 0 for no ice; renderers blend it linearly between control points.
        float IceStrength = 0.0f;

        /// Place on the ground plane: (Position.x, Position.z).
        engine::Vector2 Position2d() const { return {Position.x, Position.z}; }
    };

    /// A stamp; decoded, held and encoded again unchanged.
    struct Stamp
    {
        float SplinePosition = 0.0f;
        float Length = 0.0f;
        float Strength = 0.0f;
        std::uint32_t StampTypeIndex = 0;
    };

    using ControlPointList = std::vector<std::unique_ptr<ControlPoint>>;

    /// An empty course: no control points, no stamps, both anchors -1, version 4.
    TrackDefinition();
    /// An empty course tied to a start anchor (free ride, previews); `EndAnchorId` stays -1.
    explicit TrackDefinition(std::int32_t startAnchorId);
    TrackDefinition(TrackDefinition&&) noexcept = default;
    TrackDefinition& operator=(TrackDefinition&&) noexcept = default;
    TrackDefinition(const TrackDefinition&) = delete;
    TrackDefinition& operator=(const TrackDefinition&) = delete;

    /// Decodes an encoded course. Anchors and version are not preset: they stay 0 unless the data sets them (a
    /// version 1 course keeps anchors 0; a version above 4 comes back empty with its version and a warning).
    /// Invalid Base64 or truncated data answers an error and no definition.
    static engine::Result<TrackDefinition> FromText(std::string_view data);

    /// The live list of control points, in course order (read, index and modify in place).
    ControlPointList& ControlPoints() { return mControlpoints; }
    const ControlPointList& ControlPoints() const { return mControlpoints; }
    /// The stamps in stored order.
    std::vector<Stamp>& Stamps() { return mStamps; }
    const std::vector<Stamp>& Stamps() const { return mStamps; }

    /// Appends a control point with exactly these values; answers its index (the new count minus 1).
    int AddControlPoint(const engine::Vector3& position, const engine::Vector3& normal, EGateType gateType,
                        bool splitTime, float width, float iceStrength);
    /// As above; `hasGate` true gives `Both`, false gives `Hidden`.
    int AddControlPoint(const engine::Vector3& position, const engine::Vector3& normal, bool hasGate, bool splitTime,
                        float width, float iceStrength);
    /// Inserts a control point at `index` (0..count) with the normal straight up; answers `index`. An index outside
    /// 0..count is a caller error: it is logged and the point is appended instead.
    int InsertControlPoint(int index, const engine::Vector3& position, EGateType gateType, bool splitTime, float width,
                           float ice);
    int InsertControlPoint(int index, const engine::Vector3& position, bool hasGate, bool splitTime, float width,
                           float ice);
    /// Removes the control point at `idx` (an invalid index is logged and ignored).
    void DeleteControlPoint(int idx);

    /// First or last control point; null for an empty course.
    ControlPoint* GetFirst() const;
    ControlPoint* GetLast() const;
    /// The control point at `index`. Contract: 0 <= index < count.
    ControlPoint* GetCp(int index) const;

    /// The encoded text: standard Base64 of the version 4 block. Logs "track base64 length = " + length.
    std::string Serialize() const;
    /// The version 4 block itself (20 + 22 N + 16 M bytes).
    std::vector<std::uint8_t> SerializeBytes() const;
    /// Decodes `data` into this definition, replacing its control points and appending its stamps. On an error
    /// (invalid Base64, truncated data) the definition is left as it was.
    engine::Result<void> Deserialize(std::string_view data);

    /// Sum of the straight 3D distances between consecutive control points, metres; 0 for fewer than two.
    float Length() const;
    /// First control point's height minus the last one's, metres; 0 for fewer than two control points.
    float HeightDrop() const;
    /// The control points whose `IsCheckpoint` is set, in course order.
    std::vector<ControlPoint*> Checkpoints() const;
    /// Position of this very control point object in `Checkpoints()`, or -1.
    int GetCheckpointIndex(const ControlPoint* cp) const;

    /// Terrain start position id; -1 for none.
    std::int32_t StartAnchorId = -1;
    /// Terrain finish area id; -1 while the course has no finish.
    std::int32_t EndAnchorId = -1;
    /// Format version: 4 for a definition made here, the stored version for a decoded one.
    std::int32_t Version = VERSION;

private:
    struct FromTextTag
    {
    };
    explicit TrackDefinition(FromTextTag);

    ControlPointList mControlpoints;
    std::vector<Stamp> mStamps;
};

} // namespace korveld
