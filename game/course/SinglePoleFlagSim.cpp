#include "game/course/SinglePoleFlagSim.h"

#include "game/course/PoleChain.h"

#include <cstddef>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

/// The three sides of the tube: offsets of a ring's vertices from its joint and their fixed normals.
const Vector3 SIDE_0 = Vector3(-1.0f, 0.0f, -1.0f).Normalized();
const Vector3 SIDE_1 = Vector3(1.0f, 0.0f, -1.0f).Normalized();
const Vector3 SIDE_2 = Vector3(0.0f, 0.0f, 1.0f);

} // namespace

SinglePoleFlagSim::SinglePoleFlagSim() : PoleFlagSim(6, 60.0f, 4.0f, 1.2f, 1, 3, Vector3::Zero()) {}

SinglePoleFlagSim::SinglePoleFlagSim(const SinglePoleFlagSim& other)
    : PoleFlagSim(other), Height(other.Height), Radius(other.Radius)
{
}

void SinglePoleFlagSim::BuildSurface(std::vector<Vector2>& uvs, std::vector<int>& triangles)
{
    const std::size_t joints = mChains[0].angles.size();
    const float n = static_cast<float>(mSegments);
    uvs.resize(joints * 3);
    for (std::size_t k = 0; k < joints; ++k)
    {
        const float v = static_cast<float>(k) / n;
        uvs[3 * k] = Vector2(0.0f, v);
        uvs[3 * k + 1] = Vector2(0.5f, v);
        uvs[3 * k + 2] = Vector2(1.0f, v);
        mNormals[3 * k] = SIDE_0;
        mNormals[3 * k + 1] = SIDE_1;
        mNormals[3 * k + 2] = SIDE_2;
    }
    triangles.reserve(static_cast<std::size_t>(mSegments) * 18);
    for (int j = 0; j < mSegments; ++j)
    {
        const int a = 3 * j;
        // Ring j is a, a + 1, a + 2; ring j + 1 is a + 3, a + 4, a + 5: two triangles per side.
        for (int t : {a, a + 3, a + 1, a + 1, a + 3, a + 4, a + 1, a + 4, a + 2, a + 2, a + 4, a + 5, a + 2, a + 5, a,
                      a, a + 5, a + 3})
        {
            triangles.push_back(t);
        }
    }
}

void SinglePoleFlagSim::PlaceVertices()
{
    Chain& chain = mChains[0];
    PoleChain::BuildJoints(chain.angles, Vector3::Zero(), Height, chain.positions);
    for (std::size_t k = 0; k < chain.positions.size(); ++k)
    {
        // The rings stay horizontal: the offsets do not follow the bend.
        mVertices[3 * k] = chain.positions[k] + SIDE_0 * Radius;
        mVertices[3 * k + 1] = chain.positions[k] + SIDE_1 * Radius;
        mVertices[3 * k + 2] = chain.positions[k] + SIDE_2 * Radius;
    }
}

void SinglePoleFlagSim::ApplyHit(float /*leftRight*/, float intensity)
{
    EnsureState();
    PoleChain::ApplyHit(mChains[0].angles, intensity, AngleLimit);
    mIsSimulating = true;
}

} // namespace korveld
