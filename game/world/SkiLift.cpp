/*
 * Builds the geometry of a ski lift from two stations and a row of masts. Align must come first,
 * because it moves the masts whose attachment points the later steps read. SpawnRopes turns those
 * points into one mesh, while SpawnGondolas has GenerateRopeSegments cut the same path into
 * measured segments and then places copies through GetPositionAlongRope. RopeSegments and
 * RopeLength are the state shared by the gondola steps, so they have to be regenerated after a
 * mast or station moves.
 */
#include "game/world/SkiLift.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/world/LiftRopeAttachment.h"

#include <cmath>
#include <cstddef>

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;

namespace
{

Vector3 Flat(const Vector3& v)
{
    return Vector3(v.x, 0.0f, v.z);
}

// A missing attachment yields the world origin, so callers need no null check of their own.
Vector3 PointOf(const engine::Transform* t)
{
    return t != nullptr ? t->GetPosition() : Vector3::Zero();
}

} // namespace

void SkiLift::Recreate()
{
    Align();
    SpawnRopes();
    SpawnGondolas();
}

void SkiLift::Align()
{
    if (ValleyStation == nullptr || MountainStation == nullptr)
    {
        engine::Log::Error("ski lift " + GetName() + " needs a valley and a mountain station");
        return;
    }
    engine::Transform* valley = ValleyStation->GetTransform();
    engine::Transform* mountain = MountainStation->GetTransform();
    // Dropping the height before normalizing keeps the stations and masts upright however steep
    // the lift is.
    const Vector3 d = Flat(mountain->GetPosition() - valley->GetPosition()).Normalized();
    mountain->SetRotation(Quaternion::LookRotation(d, Vector3::Up()));
    // The valley station looks against d while the masts and the mountain station look along it,
    // which is why left and right are exchanged at the valley end.
    valley->SetRotation(Quaternion::LookRotation(d * -1.0f, Vector3::Up()));

    const Vector3 side = Vector3::Cross(d, Vector3::Up());
    for (LiftRopeAttachment* mast : Masts)
    {
        if (mast == nullptr)
        {
            continue;
        }
        engine::Transform* t = mast->GetTransform();
        const Vector3 offset = t->GetPosition() - valley->GetPosition();
        // Removes only the sideways part of the offset; height and distance along the lift stay.
        // With the valley at the origin and d along Z, a mast at (3, 5, 40) moves to (0, 5, 40).
        t->SetPosition(t->GetPosition() - side * Vector3::Dot(offset, side));
        t->SetRotation(Quaternion::LookRotation(d, Vector3::Up()));
    }
    // A second pass, since the directions depend on the neighbours' attachment points, which are
    // final only once all masts have been lined up.
    for (std::size_t i = 0; i < Masts.size(); ++i)
    {
        LiftRopeAttachment* mast = Masts[i];
        if (mast == nullptr)
        {
            continue;
        }
        const LiftRopeAttachment* before = i == 0 ? ValleyStation : Masts[i - 1];
        const LiftRopeAttachment* after = i + 1 == Masts.size() ? MountainStation : Masts[i + 1];
        if (before == nullptr || after == nullptr)
        {
            continue;
        }
        const Vector3 here = PointOf(mast->RightRopeAttachment);
        const Vector3 in = (here - PointOf(before->RightRopeAttachment)).Normalized();
        const Vector3 out = (PointOf(after->RightRopeAttachment) - here).Normalized();
        // Both directions are unit vectors before they are added, so a long span does not outweigh
        // a short one.
        const Quaternion facing = Quaternion::LookRotation((in + out).Normalized(), Vector3::Up());
        for (engine::Transform* attachment : {mast->LeftRopeAttachment, mast->RightRopeAttachment})
        {
            if (attachment != nullptr)
            {
                attachment->SetRotation(facing);
            }
        }
    }
}

void SkiLift::AutoplaceMasts()
{
    if (ValleyStation == nullptr || MountainStation == nullptr)
    {
        return;
    }
    const Vector3 valley = ValleyStation->GetTransform()->GetPosition();
    // Dividing by one more than the mast count leaves a gap at both ends: three masts land at 1/4,
    // 2/4 and 3/4 of the way. Null entries still use up their place.
    const Vector3 step =
        (MountainStation->GetTransform()->GetPosition() - valley) / static_cast<float>(Masts.size() + 1);
    for (std::size_t i = 0; i < Masts.size(); ++i)
    {
        if (Masts[i] == nullptr)
        {
            continue;
        }
        const Vector3 above = valley + step * static_cast<float>(i + 1) + Vector3(0.0f, 500.0f, 0.0f);
        engine::RaycastHit hit;
        // The ray starts 500 above the straight line between the stations and is 1000 long, so it
        // finds ground up to 500 below that line.
        if (engine::Physics::Raycast(above, Vector3(0.0f, -1.0f, 0.0f), hit, 1000.0f))
        {
            Masts[i]->SetPosition(hit.point);
        }
    }
}

Vector3 SkiLift::GetAttachmentPosition(int mastIdx, bool left) const
{
    const int n = static_cast<int>(Masts.size());
    if (mastIdx < 0)
    {
        // The valley station faces away from the mountain, so its sides are swapped.
        return ValleyStation != nullptr
                   ? PointOf(left ? ValleyStation->RightRopeAttachment : ValleyStation->LeftRopeAttachment)
                   : Vector3::Zero();
    }
    // With three masts, indices 0 to 2 pick a mast and 3 picks the mountain station, so callers
    // can run from -1 to n without treating the ends separately.
    const LiftRopeAttachment* at = mastIdx >= n ? MountainStation : Masts[static_cast<std::size_t>(mastIdx)];
    if (at == nullptr)
    {
        return Vector3::Zero();
    }
    return PointOf(left ? at->LeftRopeAttachment : at->RightRopeAttachment);
}

void SkiLift::SpawnRopes()
{
    if (RopesRoot == nullptr || ValleyStation == nullptr || MountainStation == nullptr)
    {
        engine::Log::Error("ski lift " + GetName() + " needs a rope root and both stations");
        return;
    }
    std::vector<Vector3> ropeA;
    std::vector<Vector3> ropeB;
    // Rope A starts at the valley's left and continues on the right of the masts and mountain
    // station. Because the valley faces the other way, this keeps each rope on one side of the
    // lift instead of crossing over in the first span.
    ropeA.push_back(PointOf(ValleyStation->LeftRopeAttachment));
    ropeB.push_back(PointOf(ValleyStation->RightRopeAttachment));
    for (const LiftRopeAttachment* mast : Masts)
    {
        ropeA.push_back(mast != nullptr ? PointOf(mast->RightRopeAttachment) : Vector3::Zero());
        ropeB.push_back(mast != nullptr ? PointOf(mast->LeftRopeAttachment) : Vector3::Zero());
    }
    ropeA.push_back(PointOf(MountainStation->RightRopeAttachment));
    ropeB.push_back(PointOf(MountainStation->LeftRopeAttachment));

    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    const Vector3 up = Vector3::Up();
    for (const std::vector<Vector3>* rope : {&ropeA, &ropeB})
    {
        const int first = static_cast<int>(vertices.size());
        // One sideways vector for the whole rope gives every cross-section the same orientation,
        // so corner k of one point lines up with corner k of the next.
        const Vector3 r = Vector3::Cross((rope->back() - rope->front()).Normalized(), up);
        for (const Vector3& p : *rope)
        {
            vertices.push_back(p + up * 0.1f);
            vertices.push_back(p - up * 0.03f + r * 0.06f);
            vertices.push_back(p - up * 0.03f - r * 0.06f);
        }
        for (std::size_t i = 0; i + 1 < rope->size(); ++i)
        {
            // Each point owns three consecutive vertices, and first skips those of the rope before
            // it. Without masts the first rope fills vertices 0 to 5 and the second starts at 6.
            const int v = first + static_cast<int>(i) * 3;
            for (int k = 0; k < 3; ++k)
            {
                // The modulo closes the tube: corner 2 is joined to corner 0. Each of the three
                // sides gets two triangles, and the rope's ends stay open.
                const int k1 = (k + 1) % 3;
                triangles.insert(triangles.end(), {v + k, v + 3 + k1, v + 3 + k});
                triangles.insert(triangles.end(), {v + k, v + k1, v + 3 + k1});
            }
        }
    }
    // The previous build's components go first, so that repeated builds do not pile up renderers
    // and filters on the root.
    for (auto* old : RopesRoot->GetComponents<engine::MeshRenderer>())
    {
        engine::DestroyImmediate(old);
    }
    for (auto* old : RopesRoot->GetComponents<engine::MeshFilter>())
    {
        engine::DestroyImmediate(old);
    }
    mRopeMesh = std::make_shared<engine::Mesh>();
    mRopeMesh->SetName("ropes");
    mRopeMesh->SetVertices(std::move(vertices));
    (void)mRopeMesh->SetTriangles(std::move(triangles));
    mRopeMesh->RecalculateBounds();
    RopesRoot->AddComponent<engine::MeshFilter>()->SetSharedMesh(mRopeMesh);
    RopesRoot->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(RopeMaterial);
}

void SkiLift::GenerateRopeSegments()
{
    RopeSegments.clear();
    RopeLength = 0.0f;
    const int n = static_cast<int>(Masts.size());
    std::vector<Vector3> loop;
    for (int i = -1; i <= n; ++i)
    {
        loop.push_back(GetAttachmentPosition(i, true));
    }
    const std::size_t climbing = loop.size();
    for (int i = n; i >= -1; --i)
    {
        loop.push_back(GetAttachmentPosition(i, false));
    }
    // One segment per pair of consecutive points on each side; the sides are not joined at the stations.
    for (std::size_t i = 0; i + 1 < loop.size(); ++i)
    {
        // This pair would run across the mountain station from the climbing to the descending
        // side. With one mast the loop has six points and climbing is 3, so i = 2 is skipped and
        // four segments remain.
        if (i + 1 == climbing)
        {
            continue;
        }
        RopeSegment segment;
        segment.Start = loop[i];
        segment.End = loop[i + 1];
        segment.SegmentLength = Vector3::Distance(segment.Start, segment.End);
        // Taken before the length is added, so it holds the sum of the earlier segments only. The
        // skipped pair adds nothing, so distances run on without a gap.
        segment.LengthFromStart = RopeLength;
        RopeLength += segment.SegmentLength;
        RopeSegments.push_back(segment);
    }
}

void SkiLift::SpawnGondolas()
{
    GenerateRopeSegments();
    for (GondolaAttachment* gondola : Gondolas)
    {
        if (gondola != nullptr)
        {
            engine::DestroyImmediate(gondola->GetGameObject());
        }
    }
    Gondolas.clear();
    // Checked after the old gondolas are gone, so a lift without a prefab or with a spacing of 0
    // ends up with none. It also guards the division below.
    if (GondolaPrefab == nullptr || GondolaDistance <= 0.0f || RopeSegments.empty())
    {
        return;
    }
    // The cast rounds down: a loop of 250 with a spacing of 60 gives 4, and the inclusive loop
    // places five gondolas at 0, 60, 120, 180 and 240.
    const int count = static_cast<int>(RopeLength / GondolaDistance);
    engine::Transform* parent = GondolasRoot != nullptr ? GondolasRoot->GetTransform() : GetTransform();
    for (int i = 0; i <= count; ++i)
    {
        GondolaAttachment* copy = engine::Instantiate(*GondolaPrefab, parent);
        if (copy == nullptr)
        {
            continue;
        }
        Vector3 position;
        Quaternion rotation;
        GetPositionAlongRope(static_cast<float>(i) * GondolaDistance, position, rotation);
        copy->GetTransform()->SetPositionAndRotation(position, rotation);
        Gondolas.push_back(copy);
    }
}

// Binary search over segments ordered by LengthFromStart, with both ends of a segment inclusive,
// so a distance on a joint matches whichever neighbour is probed first. For segments starting at
// 0, 100, 150 and 250, distance 170 probes index 1, then finds index 2.
int SkiLift::SegmentIdFromDistance(float distance, int lo, int hi, int steps) const
{
    while (steps <= 21 && lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const RopeSegment& s = RopeSegments[static_cast<std::size_t>(mid)];
        if (s.LengthFromStart <= distance && distance <= s.LengthFromStart + s.SegmentLength)
        {
            return mid;
        }
        if (s.LengthFromStart > distance)
        {
            // Keeping mid in the range means lo == hi can repeat without shrinking, for example
            // for a negative distance; the step limit is what ends the search then.
            hi = mid;
        }
        else
        {
            lo = mid + 1;
        }
        ++steps;
    }
    return -1;
}

void SkiLift::GetPositionAlongRope(float distance, Vector3& position, Quaternion& rotation) const
{
    // Set before any return, so an empty rope still gives the caller defined values.
    position = Vector3::Zero();
    rotation = Quaternion::Identity();
    if (RopeSegments.empty())
    {
        return;
    }
    if (distance > RopeLength)
    {
        engine::Log::Error("distance > RopeLength");
        distance -= RopeLength;
    }
    int index = SegmentIdFromDistance(distance, 0, static_cast<int>(RopeSegments.size()) - 1, 0);
    if (index < 0)
    {
        engine::Log::Error("did not find segment");
        index = 0;
    }
    const RopeSegment& s = RopeSegments[static_cast<std::size_t>(index)];
    // The clamp keeps the fallback to segment 0 on the rope: a negative distance ends at its
    // start. A segment of no length also uses its start, avoiding a division by zero.
    const float t =
        s.SegmentLength > 0.0f ? engine::Mathf::Clamp01((distance - s.LengthFromStart) / s.SegmentLength) : 0.0f;
    position = Vector3::Lerp(s.Start, s.End, t);
    // Gondolas face backwards along their travel.
    rotation = Quaternion::LookRotation(Flat(s.Start - s.End).Normalized(), Vector3::Up());
}

// Measures the current attachment points rather than RopeSegments, so it needs no earlier build.
// It doubles the climbing side, whereas RopeLength sums both sides and can differ from it.
float SkiLift::GetRopeLength() const
{
    float climbing = 0.0f;
    const int n = static_cast<int>(Masts.size());
    for (int i = -1; i < n; ++i)
    {
        climbing += Vector3::Distance(GetAttachmentPosition(i, true), GetAttachmentPosition(i + 1, true));
    }
    return 2.0f * climbing;
}

void SkiLift::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ValleyStation);
    context.Remap(MountainStation);
    for (LiftRopeAttachment*& mast : Masts)
    {
        context.Remap(mast);
    }
    for (GondolaAttachment*& gondola : Gondolas)
    {
        context.Remap(gondola);
    }
    context.Remap(RopesRoot);
    context.Remap(GondolasRoot);
}

} // namespace korveld
