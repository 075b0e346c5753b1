#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class GameObject;
class Material;
class Mesh;
} // namespace korveld::engine

namespace korveld
{

class GondolaAttachment;
class LiftRopeAttachment;

/// Lays out a ski lift from its stations and masts: masts lined up between the stations, stations and mast heads
/// turned toward the rope, one mesh for both ropes, and gondolas at equal distances around the rope loop. Run while
/// an area is authored; the game shows the stored result as scenery.
class SkiLift : public engine::Component
{
public:
    KV_COMPONENT_CLONE(SkiLift)

    /// One straight piece of the rope loop.
    struct RopeSegment
    {
        engine::Vector3 Start;
        engine::Vector3 End;
        /// Metres.
        float SegmentLength = 0.0f;
        /// Sum of the lengths of all earlier segments, metres.
        float LengthFromStart = 0.0f;
        /// Both 1; kept with the data, not read.
        float StartSpeed = 1.0f;
        float EndSpeed = 1.0f;
    };

    /// Scene references.
    LiftRopeAttachment* ValleyStation = nullptr;
    LiftRopeAttachment* MountainStation = nullptr;
    /// From valley to mountain.
    std::vector<LiftRopeAttachment*> Masts;
    GondolaAttachment* GondolaPrefab = nullptr;
    /// Placed by the last build.
    std::vector<GondolaAttachment*> Gondolas;
    engine::GameObject* RopesRoot = nullptr;
    engine::GameObject* GondolasRoot = nullptr;
    std::shared_ptr<engine::Material> RopeMaterial;
    /// Spacing of the gondolas along the loop, metres.
    float GondolaDistance = 60.0f;
    /// The loop of the last build.
    std::vector<RopeSegment> RopeSegments;
    /// Metres.
    float RopeLength = 0.0f;

    /// Align, SpawnRopes, SpawnGondolas.
    void Recreate();
    /// Turns the stations toward each other and lines the masts up on the vertical plane through the valley
    /// station, their heads facing the mean of the incoming and outgoing rope directions.
    void Align();
    /// Spreads the masts evenly between the stations on the ground (a mast without ground below stays).
    void AutoplaceMasts();
    /// The rope mesh on RopesRoot: two tubes of triangular cross-section.
    void SpawnRopes();
    /// The rope loop: up the attachment points picked with left = true, down those picked with left = false.
    void GenerateRopeSegments();
    /// Replaces the gondolas by floor(RopeLength / GondolaDistance) + 1 copies of the template around the loop.
    void SpawnGondolas();
    /// World position of a rope attachment: -1 the valley station (whose sides are swapped: it faces the other
    /// way), 0 .. n - 1 the masts, n and above the mountain station.
    engine::Vector3 GetAttachmentPosition(int mastIdx, bool left) const;
    /// Position and facing at `distance` along the loop; a distance past the loop is logged and wrapped once.
    void GetPositionAlongRope(float distance, engine::Vector3& position, engine::Quaternion& rotation) const;
    /// Twice the length of the climbing side, metres.
    float GetRopeLength() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    int SegmentIdFromDistance(float distance, int lo, int hi, int steps) const;
    std::shared_ptr<engine::Mesh> mRopeMesh;
};

} // namespace korveld
