/*
 * Turns authored points into a row of samples and answers eased positions between them.
 * GetPosition runs Resample only while there are no samples and then reuses them, so changed
 * Points or Resolution show only after another Resample.
 */
#include "game/world/CameraPath.h"

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "game/model/util/CubicSpline.h"

#include <cstddef>
#include <string>

namespace korveld
{

using engine::Vector3;
namespace Mathf = engine::Mathf;

void CameraPath::Resample()
{
    mLength = 0.0f;
    if (Points.size() < 2)
    {
        return;
    }
    for (std::size_t i = 1; i < Points.size(); ++i)
    {
        mLength += Vector3::Distance(Points[i - 1], Points[i]);
    }
    // Written as a negation so that NaN is rejected along with zero and negative values, before
    // the division below.
    if (!(Resolution > 0.0f))
    {
        engine::Log::Error("CameraPath " + GetName() + " has a resolution of " + std::to_string(Resolution) +
                           "; no samples");
        mSamples.clear();
        return;
    }
    const int n = Mathf::CeilToInt(mLength / Resolution);
    if (n < 1)
    {
        // All points coincide: nothing to fly along.
        mSamples.clear();
        return;
    }
    if (mSamples.size() != static_cast<std::size_t>(n))
    {
        mSamples.assign(static_cast<std::size_t>(n), Vector3::Zero());
    }
    if (auto fit = CubicSpline::FitParametric(Points, n, mSamples); !fit)
    {
        engine::Log::Error("CameraPath " + GetName() + ": " + fit.Error());
        mSamples.clear();
    }
}

Vector3 CameraPath::GetPosition(float t)
{
    if (mSamples.empty())
    {
        Resample();
    }
    if (Points.empty() || mSamples.empty())
    {
        return Vector3::Zero();
    }
    const int n = static_cast<int>(mSamples.size());
    // Length 10 at Resolution 1 gives 10 samples: t = 0.5 eases to 0.5, so a = 5 and sample 5 is
    // returned. At t = 1, a = 10, and i and j both clamp to 9, the last sample.
    const float a = Mathf::SmoothStep(0.0f, 1.0f, t) * mLength / Resolution;
    const int i = Mathf::Min(Mathf::FloorToInt(a), n - 1);
    const int j = Mathf::Min(i + 1, n - 1);
    return Vector3::Lerp(mSamples[static_cast<std::size_t>(i)], mSamples[static_cast<std::size_t>(j)],
                         a - static_cast<float>(i));
}

} // namespace korveld
