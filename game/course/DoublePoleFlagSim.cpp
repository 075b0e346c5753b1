/*
 * Gives a gate banner its mesh as a ribbon between two hinged chains. BuildSurface and
 * PlaceVertices share one vertex layout: joint k owns vertex 2k on the left edge and 2k + 1 on the
 * right, so a change to one needs the same change in the other.
 */
#include "game/course/DoublePoleFlagSim.h"

#include "engine/math/Mathf.h"
#include "game/course/PoleChain.h"

#include <cstddef>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

DoublePoleFlagSim::DoublePoleFlagSim() : PoleFlagSim(5, 40.0f, 3.0f, 0.8f, 2, 2, Vector3(0.0f, 0.0f, 1.0f)) {}

DoublePoleFlagSim::DoublePoleFlagSim(const DoublePoleFlagSim& other)
    : PoleFlagSim(other), Width(other.Width), Height(other.Height)
{
}

void DoublePoleFlagSim::BuildSurface(std::vector<Vector2>& uvs, std::vector<int>& triangles)
{
    const std::size_t joints = mChains[LEFT].angles.size();
    const float n = static_cast<float>(mSegments);
    uvs.resize(joints * 2);
    for (std::size_t k = 0; k < joints; ++k)
    {
        // With 5 segments and 6 joints, v runs 0, 0.2 and so on up to 1.
        const float v = static_cast<float>(k) / n;
        uvs[2 * k] = Vector2(0.0f, v);
        uvs[2 * k + 1] = Vector2(1.0f, v);
    }
    triangles.reserve(static_cast<std::size_t>(mSegments) * 6);
    for (int j = 0; j < mSegments; ++j)
    {
        const int a = 2 * j;
        // Two triangles per segment, sharing the diagonal: segment 1 has a = 2 and gives 2, 4, 3
        // and 3, 4, 5.
        for (int t : {a, a + 2, a + 1, a + 1, a + 2, a + 3})
        {
            triangles.push_back(t);
        }
    }
}

void DoublePoleFlagSim::PlaceVertices()
{
    Chain& left = mChains[LEFT];
    Chain& right = mChains[RIGHT];
    const float halfWidth = Width / 2.0f;
    PoleChain::BuildJoints(left.angles, Vector3(-halfWidth, 0.0f, 0.0f), Height, left.positions);
    PoleChain::BuildJoints(right.angles, Vector3(halfWidth, 0.0f, 0.0f), Height, right.positions);
    for (std::size_t k = 0; k < left.positions.size(); ++k)
    {
        mVertices[2 * k] = left.positions[k];
        mVertices[2 * k + 1] = right.positions[k];
    }
}

void DoublePoleFlagSim::ApplyHit(float leftRight, float intensity)
{
    // A hit may come before the start, when the chains are still empty.
    EnsureState();
    // The weights are full on both sides at 0; leftRight = 0.4 gives 0.6 left and 1 right.
    const float leftWeight = engine::Mathf::Clamp(1.0f - leftRight, 0.0f, 1.0f);
    const float rightWeight = engine::Mathf::Clamp(1.0f + leftRight, 0.0f, 1.0f);
    // The edges bend towards negative angles: s = min(s - weight * intensity * taper, AngleLimit).
    PoleChain::ApplyHit(mChains[LEFT].angles, -(leftWeight * intensity), AngleLimit);
    PoleChain::ApplyHit(mChains[RIGHT].angles, -(rightWeight * intensity), AngleLimit);
    mIsSimulating = true;
}

} // namespace korveld
