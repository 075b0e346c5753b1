/*
 * Bends a pole as a chain of joint angles: ApplyHit rewrites the current angles, Integrate moves
 * them on by one time step, and BuildJoints turns them into joint positions. No state is held
 * between calls. The caller owns the angle arrays and must pass the same pair to each step,
 * because a joint's velocity exists only as the difference between them.
 */
#include "game/course/PoleChain.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace korveld
{

using engine::Vector3;

void PoleChain::BuildJoints(std::span<const float> angles, const Vector3& foot, float height,
                            std::span<Vector3> positions)
{
    if (positions.empty() || angles.size() < positions.size())
    {
        return;
    }
    const std::size_t segments = positions.size() - 1;
    // A single position means no segments, so the length becomes 0 instead of a division by zero.
    const float segmentLength = segments > 0 ? height / static_cast<float>(segments) : 0.0f;
    positions[0] = foot;
    float theta = 0.0f;
    for (std::size_t k = 1; k <= segments; ++k)
    {
        // With N = 2, height 2 and angles 0 and pi/2, joint 1 lands at foot + (0, 1, 0) and joint
        // 2 at foot + (0, 1, -1).
        theta += angles[k - 1];
        positions[k] = positions[k - 1] + Vector3(0.0f, std::cos(theta), -std::sin(theta)) * segmentLength;
    }
}

void PoleChain::ApplyHit(std::span<float> angles, float strength, float angleLimit)
{
    if (angles.size() < 2)
    {
        return;
    }
    const std::size_t segments = angles.size() - 1;
    const float n = static_cast<float>(segments);
    float s = 0.0f;
    for (std::size_t i = 0; i < segments; ++i)
    {
        const float taper = 1.0f - static_cast<float>(i) / n;
        // From rest with N = 4, strength 0.2 and limit 0.4, s runs 0.2, 0.35, 0.4, 0.4. Only
        // current angles change here, so if the caller leaves the previous ones alone, the next
        // Integrate reads the jump as velocity.
        s = std::min(s + taper * strength, angleLimit);
        angles[i] = i == 0 ? s : s - angles[i];
    }
}

void PoleChain::Integrate(std::span<float> angles, std::span<float> prevAngles, float dt, float springConstant,
                          float dampenConstant, float angleLimit, float& maxAcceleration)
{
    // At least one segment is needed, because the spring factor divides by the segment count.
    if (angles.size() < 2 || prevAngles.size() < angles.size())
    {
        return;
    }
    const std::size_t segments = angles.size() - 1;
    float sum = 0.0f;
    for (std::size_t i = 0; i <= segments; ++i)
    {
        const float v = (angles[i] - prevAngles[i]) / dt;
        // Integer division on purpose: the factor is 1 below the top and 0 at the top, not a taper.
        const float springFactor = static_cast<float>(1 - i / segments);
        const float acc = (-springConstant * angles[i] - dampenConstant * v) * springFactor;
        maxAcceleration = std::max(maxAcceleration, std::fabs(acc));
        prevAngles[i] = angles[i];
        // The velocity is updated before it moves the angle: a resting joint at 0.1 with spring
        // 100 and dt 0.02 gets acceleration -10, velocity -0.2 and angle 0.096.
        angles[i] = angles[i] + (v + acc * dt) * dt;
        if (i < segments)
        {
            // The joint above has not been integrated yet, so this shift enters its velocity
            // within the same step; the loop must run from foot to top.
            angles[i + 1] = angles[i + 1] + acc * dt * COUPLING;
        }
        const float over = std::fabs(sum + angles[i]) - angleLimit;
        if (over > 0.0f)
        {
            // With limit 0.5, a sum of 0.4 below and an angle of 0.3, the excess 0.2 is cut and
            // the angle becomes 0.1.
            angles[i] = angles[i] - over * engine::Mathf::Sign(angles[i]);
            prevAngles[i] = angles[i];
        }
        sum = sum + angles[i];
    }
}

PoleChain::PoleMesh PoleChain::AttachMesh(engine::Component& owner, const std::shared_ptr<engine::Material>& material)
{
    engine::GameObject* object = owner.GetGameObject();
    PoleMesh out;
    out.renderer = object->GetComponent<engine::MeshRenderer>();
    if (out.renderer == nullptr)
    {
        out.renderer = object->AddComponent<engine::MeshRenderer>();
    }
    engine::MeshFilter* filter = object->GetComponent<engine::MeshFilter>();
    if (filter == nullptr)
    {
        filter = object->AddComponent<engine::MeshFilter>();
    }
    if (out.renderer != nullptr)
    {
        out.renderer->SetSharedMaterial(material);
        out.renderer->SetReceiveShadows(true);
    }
    // Each call makes a new mesh, as every pole bends its own vertices; the filter and the caller
    // share it.
    out.mesh = std::make_shared<engine::Mesh>(object->GetName() + " pole");
    out.mesh->MarkDynamic();
    if (filter != nullptr)
    {
        filter->SetSharedMesh(out.mesh);
    }
    return out;
}

int PoleChain::CheckedSegmentCount(int requested, const char* owner)
{
    // The lower bound of 1 keeps later divisions by the segment count valid: 0 becomes 1, and 300
    // becomes 256.
    const int checked = std::clamp(requested, 1, MAX_SEGMENT_COUNT);
    if (checked != requested)
    {
        engine::Log::Warning(std::string(owner) + " segment count out of range, using " + std::to_string(checked) +
                             " instead of " + std::to_string(requested));
    }
    return checked;
}

} // namespace korveld
