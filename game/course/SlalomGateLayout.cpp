/*
 * Works out where the poles of a slalom course stand, which one turns the skier, and where the
 * centre line passes them. UpdateFlagData runs from start to finish because a gate reads the
 * turning position and passing side of the record before it; a second pass then takes the turning
 * pole away from gates that can be skied straight. UpdateSupportPoints needs those finished
 * records. Smoothing and segment crossing stand apart from this path.
 */
#include "game/course/SlalomGateLayout.h"

#include "engine/math/Mathf.h"
#include "game/model/TrackDefinition.h"

namespace korveld
{

using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;
using EGateType = TrackDefinition::EGateType;

namespace
{

/// Right-hand vector (z, 0, -x) of the ground part of a direction, normalised.
Vector3 RightOf(const Vector3& d)
{
    return Vector3(d.z, 0.0f, -d.x).Normalized();
}
/// Left-hand vector (-z, 0, x) of the ground part of a direction, normalised.
Vector3 LeftOf(const Vector3& d)
{
    return Vector3(-d.z, 0.0f, d.x).Normalized();
}

Vector2 Ground(const Vector3& v)
{
    return Vector2(v.x, v.z);
}

} // namespace

Vector3 SlalomFlagData::TurnPos() const
{
    if (TurningFlag == 1)
    {
        return Pos2;
    }
    if (TurningFlag == 0)
    {
        return Pos1;
    }
    return (Pos1 + Pos2) * 0.5f;
}

void SlalomGateLayout::UpdateFlagData(const TrackDefinition& track, std::vector<SlalomFlagData>& flagData)
{
    const auto& cps = track.ControlPoints();
    const std::size_t n = cps.size();
    if (flagData.size() != n)
    {
        flagData.assign(n, SlalomFlagData{});
    }
    if (n < 2)
    {
        return;
    }

    // The first gate measures from this record's turning position, so it has to be written before
    // the loop.
    SlalomFlagData& start = flagData[0];
    start.Pos1 = cps[0]->Position;
    start.Pos2 = cps[0]->Position;
    start.Visible1 = false;
    start.Visible2 = false;
    start.TurningFlag = -1;

    for (std::size_t i = 1; i + 1 < n; ++i)
    {
        const SlalomFlagData& prev = flagData[i - 1];
        SlalomFlagData& e = flagData[i];
        const TrackDefinition::ControlPoint& cp = *cps[i];
        const float halfWidth = cp.Width / 2.0f;
        const Vector3 prevTurn = prev.TurnPos();
        if (cp.GateType == EGateType::Vertical)
        {
            // The poles stand in line with the approach, the nearer one first. From a turning
            // position at the origin, a gate at (0, 0, 10) with width 6 gets Pos1 at z = 7 and
            // Pos2 at z = 13.
            const Vector3 d = (cp.Position - prevTurn).Normalized();
            e.Pos1 = cp.Position - d * halfWidth;
            e.Pos2 = cp.Position + d * halfWidth;
            e.Visible1 = true;
            e.Visible2 = true;
            e.TurningFlag = 1;
            e.PrevFlagTurnPostDist = (e.Pos1 - prevTurn).Magnitude();
            if (cps[i - 1]->GateType == EGateType::Vertical)
            {
                e.PassingSideSign = -prev.PassingSideSign;
            }
            else if (e.PrevFlagTurnPostDist >= VERTICAL_KEEP_SIDE_DISTANCE)
            {
                e.PassingSideSign = prev.PassingSideSign;
            }
            else
            {
                e.PassingSideSign = -prev.PassingSideSign;
            }
            continue;
        }

        const Vector3 d = (cps[i + 1]->Position - cps[i - 1]->Position).Normalized();
        const Vector3 r = RightOf(d);
        e.Pos1 = cp.Position + r * halfWidth;
        e.Pos2 = cp.Position - r * halfWidth;
        // The pole nearer to the previous turning position turns; on a tie the left pole (Pos2).
        const float toPos1 = (prevTurn - e.Pos1).SqrMagnitude();
        const float toPos2 = (prevTurn - e.Pos2).SqrMagnitude();
        // Control points (0, 0, 0), (4, 0, 10) and (0, 0, 20) with width 6 put the poles at x = 7
        // and x = 1. From the origin the squared distances are 149 and 101, so Pos2 turns.
        e.TurningFlag = toPos1 >= toPos2 ? 1 : 0;
        if (cp.GateType == EGateType::Hidden)
        {
            // Replaces the choice just made, so the next gate measures from this gate's centre and
            // the passing sign below becomes +1.
            e.TurningFlag = -1;
        }
        const bool both = cp.GateType == EGateType::Both;
        const bool inner = cp.GateType == EGateType::Inner;
        e.Visible1 = both || (inner && e.TurningFlag == 0);
        e.Visible2 = both || (inner && e.TurningFlag == 1);
        e.PassingSideSign = e.TurningFlag == 0 ? -1 : 1;
    }

    SlalomFlagData& finish = flagData[n - 1];
    const TrackDefinition::ControlPoint& last = *cps[n - 1];
    if (track.EndAnchorId == -1)
    {
        // No finish area: a two-pole finish gate across the last direction, whatever its gate type.
        const Vector3 r = RightOf((last.Position - cps[n - 2]->Position).Normalized());
        finish.Pos1 = last.Position + r * (last.Width / 2.0f);
        finish.Pos2 = last.Position - r * (last.Width / 2.0f);
        finish.Visible1 = true;
        finish.Visible2 = true;
    }
    else
    {
        finish.Pos1 = last.Position;
        finish.Pos2 = last.Position;
        finish.Visible1 = false;
        finish.Visible2 = false;
    }
    finish.TurningFlag = -1;

    // Straight-through pass: where the line from the previous to the next control point runs between a gate's
    // poles, the skier goes straight through it; the gate shows both poles and has no turning pole.
    for (std::size_t k = 2; k + 3 <= n; ++k)
    {
        // The loop bounds leave out the gates beside the start and finish: with six control
        // points, only k = 2 and k = 3 are tested.
        if (cps[k - 1]->GateType == EGateType::Vertical || cps[k]->GateType == EGateType::Vertical ||
            cps[k + 1]->GateType == EGateType::Vertical || cps[k]->GateType == EGateType::Hidden)
        {
            continue;
        }
        SlalomFlagData& e = flagData[k];
        const Vector2 a = Ground(cps[k - 1]->Position);
        const Vector2 c = Ground(cps[k + 1]->Position);
        const Vector2 u = (c - a).Normalized();
        // Square to the line, so each dot product is a signed sideways distance. For a line along
        // z at x = 0, poles at x = 3 and -3 give -3 and 3, which is straight through; 7 and 1 give
        // -7 and -1, which is not.
        const Vector2 p(u.y, -u.x);
        const float s1 = Mathf::Sign(Vector2::Dot(a - Ground(e.Pos1), p));
        const float s2 = Mathf::Sign(Vector2::Dot(a - Ground(e.Pos2), p));
        if (s1 != s2)
        {
            // PassingSideSign stays as the first loop set it, and later gates keep the turning
            // pole they chose from the earlier turning position.
            e.TurningFlag = -1;
            e.Visible1 = true;
            e.Visible2 = true;
        }
    }
}

void SlalomGateLayout::UpdateSupportPoints(const TrackDefinition& track, std::span<const SlalomFlagData> flagData,
                                           std::vector<SlalomSupportPoint>& supportPoints)
{
    supportPoints.clear();
    const auto& cps = track.ControlPoints();
    const float half = TRACK_WIDTH * 0.5f;
    for (std::size_t i = 0; i < cps.size() && i < flagData.size(); ++i)
    {
        const SlalomFlagData& e = flagData[i];
        const std::int32_t index = static_cast<std::int32_t>(i);
        if (cps[i]->GateType != EGateType::Vertical)
        {
            if (e.TurningFlag == -1)
            {
                supportPoints.emplace_back(e.TurnPos(), index);
            }
            else
            {
                const Vector3 turn = e.TurningFlag == 1 ? e.Pos2 : e.Pos1;
                const Vector3 other = e.TurningFlag == 1 ? e.Pos1 : e.Pos2;
                // Half a course width from the turning pole puts the course edge at that pole:
                // with the turning pole at x = 1 and the other at x = 7, the point lies at x =
                // 2.5.
                supportPoints.emplace_back(turn + (other - turn).Normalized() * half, index);
            }
            continue;
        }
        // The start record has both poles on one point, so it gives no direction to offset from.
        if (i == 0)
        {
            continue;
        }
        const Vector3 d = (e.Pos2 - e.Pos1).Normalized();
        const Vector3 left = LeftOf(d);
        const float s = static_cast<float>(e.PassingSideSign);
        // The line passes the two poles on opposite sides. Heading along +z with sign +1, poles at
        // z = 7 and z = 13 give x = -1.5 and then x = 1.5.
        supportPoints.emplace_back(e.Pos1 + left * s * half, index);
        supportPoints.emplace_back(e.Pos2 - left * s * half, index);
    }
}

void SlalomGateLayout::SmoothRaceLine(std::span<float> d)
{
    const int n = static_cast<int>(d.size());
    // Indices past either end repeat the end sample. Offsets {3, 3} become 2.6 and then about
    // 2.47, so even a constant offset shrinks. An empty span never reaches this call.
    auto at = [&](int j) { return d[static_cast<std::size_t>(Mathf::Clamp(j, 0, n - 1))]; };
    for (int i = 0; i < n; ++i)
    {
        // Kept on purpose, recorded runs depend on it: the kernel {1.0, 0.6, 0.4} is divided by the sum of its
        // five taps (3.0) but only four taps are summed (no i + 2 term), and the pass runs in place, so the i - 2
        // and i - 1 terms are already smoothed.
        d[static_cast<std::size_t>(i)] = (0.4f * at(i - 2) + 0.6f * at(i - 1) + 1.0f * at(i) + 0.6f * at(i + 1)) / 3.0f;
    }
}

Vector2 SlalomGateLayout::Intersect(const Vector2& a1, const Vector2& a2, const Vector2& b1, const Vector2& b2)
{
    const Vector2 r = a2 - a1;
    const Vector2 s = b2 - b1;
    const Vector2 q = a1 - b1;
    const float denominator = r.x * s.y - r.y * s.x;
    if (denominator == 0.0f)
    {
        return Vector2::Zero();
    }
    // t runs along a and u along b. For (0, 0)-(4, 0) and (1, -1)-(1, 1), t is 0.25 and u is 0.5,
    // giving (1, 0). A crossing at the origin looks the same as no crossing.
    const float t = (s.x * q.y - s.y * q.x) / denominator;
    const float u = (r.x * q.y - r.y * q.x) / denominator;
    if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
    {
        return a1 + r * t;
    }
    return Vector2::Zero();
}

} // namespace korveld
