/*
 * Turns authored points into a row of ground samples and answers position, direction and bend
 * along it. The queries treat the sample index as metres, so one step counts as one metre even
 * where the real spacing differs a little. They read only the samples: after Points changes, also
 * through AddPoint, RecalcSpline must run before the path follows.
 */
#include "game/course/FinishSpline.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"
#include "game/model/util/CubicSpline.h"

#include <cstddef>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;
namespace Mathf = engine::Mathf;

void FinishSpline::Init()
{
    RecalcSpline();
}

void FinishSpline::RecalcSpline()
{
    const int k = static_cast<int>(Points.size());
    if (k < 2)
    {
        mSamplePoints.clear();
        return;
    }
    // Points 10.7 m and then 1.5 m apart give 1 + 10 + 2 = 13 samples, hence a length of 12. The
    // minimum of 2 keeps very close points from adding no samples.
    int n = 1;
    for (int i = 0; i + 1 < k; ++i)
    {
        const float d = Vector3::Distance(Points[static_cast<std::size_t>(i)], Points[static_cast<std::size_t>(i + 1)]);
        n += Mathf::Max(2, Mathf::TruncateToInt(d));
    }
    std::vector<float> xs(static_cast<std::size_t>(k));
    std::vector<float> zs(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i)
    {
        xs[static_cast<std::size_t>(i)] = Points[static_cast<std::size_t>(i)].x;
        zs[static_cast<std::size_t>(i)] = Points[static_cast<std::size_t>(i)].z;
    }
    std::vector<float> sx;
    std::vector<float> sz;
    if (auto fit = CubicSpline::FitParametric(xs, zs, n, sx, sz); !fit)
    {
        engine::Log::Error("finish run-out of " + GetName() + " could not be built: " + fit.Error());
        mSamplePoints.clear();
        return;
    }
    mSamplePoints.assign(static_cast<std::size_t>(n), Vector3::Zero());
    for (int i = 0; i < n; ++i)
    {
        // The height guess is stepped, not blended: with 3 points and 13 samples, samples 0 to 4
        // take the first point's height, 5 to 8 the second's and 9 to 12 the third's. Where the
        // ray finds no ground, the sample keeps this guess.
        const int source = Mathf::Min(k - 1, (k * i) / n);
        const float guess = Points[static_cast<std::size_t>(source)].y;
        const Vector3 p(sx[static_cast<std::size_t>(i)], guess, sz[static_cast<std::size_t>(i)]);
        mSamplePoints[static_cast<std::size_t>(i)] = ProjectToGround(p, 10.0f).point;
    }
}

float FinishSpline::GetLength() const
{
    return mSamplePoints.empty() ? 0.0f : static_cast<float>(mSamplePoints.size() - 1);
}

// Needs at least one sample, which the callers check. Length 3.25 gives a = 3, b = 4, f = 0.25. A
// negative length ends at sample 0 with f = 0; past the end, a and b are both the last sample, so
// f no longer matters.
FinishSpline::Step FinishSpline::StepAt(float length) const
{
    const int n = static_cast<int>(mSamplePoints.size());
    Step step;
    const int whole = Mathf::TruncateToInt(length);
    step.f = Mathf::Clamp01(length - static_cast<float>(whole));
    step.a = Mathf::Clamp(whole, 0, n - 1);
    step.b = Mathf::Min(n - 1, step.a + 1);
    return step;
}

Vector3 FinishSpline::FallbackPosition() const
{
    return Points.empty() ? GetTransform()->GetPosition() : Points[0];
}

Vector3 FinishSpline::GetPosition(float length) const
{
    if (mSamplePoints.empty())
    {
        return FallbackPosition();
    }
    const Step s = StepAt(length);
    return Vector3::Lerp(mSamplePoints[static_cast<std::size_t>(s.a)], mSamplePoints[static_cast<std::size_t>(s.b)],
                         s.f);
}

void FinishSpline::GetSplineData(float length, Vector3& position, Vector3& direction, float& curvature) const
{
    const int n = static_cast<int>(mSamplePoints.size());
    if (n < 2)
    {
        position = FallbackPosition();
        direction = GetTransform()->Forward();
        curvature = 0.0f;
        return;
    }
    const Step s = StepAt(length);
    const int c = Mathf::Min(n - 1, s.b + 1);
    const Vector3& sa = mSamplePoints[static_cast<std::size_t>(s.a)];
    const Vector3& sb = mSamplePoints[static_cast<std::size_t>(s.b)];
    const Vector3& sc = mSamplePoints[static_cast<std::size_t>(c)];
    position = Vector3::Lerp(sa, sb, s.f);
    // No sample lies beyond b here, so the direction comes from the last two samples. This covers
    // the whole last step: with 13 samples, every length from 11 on.
    if (s.b == n - 1)
    {
        direction = (sb - mSamplePoints[static_cast<std::size_t>(s.b - 1)]).Normalized();
        curvature = 0.0f;
        return;
    }
    // Aiming at the point one step ahead turns the direction gradually; the plain chord from a to
    // b would jump at each sample.
    direction = (Vector3::Lerp(sb, sc, s.f) - position).Normalized();
    const Vector2 u1 = Vector2(sb.x - sa.x, sb.z - sa.z).Normalized();
    const Vector2 u2 = Vector2(sc.x - sb.x, sc.z - sb.z).Normalized();
    // This is the sine of the turn between two steps seen from above, without height. Heading (0,
    // 1) and then (1, 0), a right turn, gives -1.
    curvature = Vector2::Dot(u1, Vector2(u2.y, -u2.x));
}

void FinishSpline::AddPoint(const Vector3& point)
{
    Points.push_back(point);
    SnapPointsToGround();
}

void FinishSpline::SnapPointsToGround()
{
    for (Vector3& p : Points)
    {
        if (auto hit = engine::Physics::Raycast(p + Vector3(0.0f, 1000.0f, 0.0f), Vector3::Down(),
                                                engine::Physics::INFINITY_DISTANCE, ~0u))
        {
            p = hit->point;
        }
    }
}

engine::RaycastHit FinishSpline::ProjectToGround(const Vector3& position, float distance)
{
    // Half the length lies above the position and half below, so 10 m searches 5 m each way.
    const Vector3 origin = position + Vector3(0.0f, distance / 2.0f, 0.0f);
    if (auto hit = engine::Physics::Raycast(origin, Vector3::Down(), distance, ~0u))
    {
        return *hit;
    }
    engine::RaycastHit miss;
    miss.point = position;
    miss.normal = Vector3::Up();
    return miss;
}

} // namespace korveld
