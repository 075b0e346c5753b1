#pragma once

#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/model/ModelEnums.h"

#include <string_view>

namespace korveld::engine
{
class Mesh;
}

namespace korveld
{

/// One ground projection as the surface passes need it: the point and normal of the hit (or the clamped,
/// unprojected point with an upward normal on a miss) and the light-map coordinate of a hit collider.
struct SurfaceGroundHit
{
    engine::Vector3 point;
    engine::Vector3 normal = engine::Vector3::Up();
    /// Light-map coordinate of the hit; (0, 0) when the ray hit no collider.
    engine::Vector2 lightmapCoord;
    /// False when the ray found no ground.
    bool hit = false;
};

/// What the surface passes read of a course renderer: its sample points and its ground projection.
class ISurfaceCourse
{
public:
    virtual ~ISurfaceCourse() = default;
    /// Number of sample points N.
    virtual int SurfaceSampleCount() const = 0;
    /// Position of sample i (0 <= i < N), world metres.
    virtual engine::Vector3 SurfaceSamplePosition(int i) const = 0;
    /// Signed race-line offset of sample i along its right normal, metres.
    virtual float SurfaceRaceLineDist(int i) const = 0;
    /// Ground projection of `position` with a vertical ray of `rayLength` metres centred on it.
    virtual SurfaceGroundHit SurfaceProjectToGround(const engine::Vector3& position, float rayLength) const = 0;
};

/// Where the red and green marks of the detailed surface show across the course.
enum class ESurfaceMarkSide
{
    /// Super-G: on the race line's side, fading away from it (except on special segments).
    RaceLine,
    /// Downhill: across the whole width with the same strength.
    Full,
    /// Slalom: on the inside of the bend (by the sign of the signed curve angle).
    CurveInside,
};

/// Everything one segment's surface passes need besides the course itself.
struct SurfaceSpan
{
    /// Sample range of the segment: first and last sample (s0 <= s1).
    int s0 = 0;
    int s1 = 0;
    /// Sample at which the bounding box starts (the start control point's sample).
    int boundsSample = 0;
    /// Segment length along the course, metres (drives the texture repeats).
    float length = 0.0f;
    /// Surface width at the start and at the end of the segment, metres (already widened where a renderer widens).
    float widthStart = 0.0f;
    float widthEnd = 0.0f;
    /// Ice strength of the start and the end control point.
    float iceStart = 0.0f;
    float iceEnd = 0.0f;
    /// The start control point takes a split time.
    bool checkpointStart = false;
    /// Special segment of the detailed surface: the whole width counts as ice strip and the marks do not fade.
    bool special = false;
    ESurfaceMarkSide markSide = ESurfaceMarkSide::RaceLine;
    /// Slalom: red shows near the segment's two support points (these positions) instead of everywhere.
    bool redNearSupportPoints = false;
    engine::Vector3 supportStart;
    engine::Vector3 supportEnd;
    WeatherType weather = WeatherType::Sun;
    /// Range of the ground property written into the detailed surface's alpha.
    float minGroundProperty = 0.5f;
    float maxGroundProperty = 1.0f;
    /// Height of the surface above the ground, metres.
    float trackElevation = 0.2f;
    /// Texture repeats per metre of the detailed surface (coarse surface and borders always use 0.1).
    float highRepeatsPerMetre = 0.1f;
    /// Length of the vertical rays of the border strips, metres.
    float borderRayLength = 20.0f;
    /// Warning texts for a missed ground ray; the unprojected point's text follows.
    std::string_view warnHigh = "no ground hit for supergtrackrenderer at: ";
    std::string_view warnLow = "no ground hit for supergtrackrenderer at: ";
    std::string_view warnBorder = "no ground hit for superg trackrenderer at: ";
};

/// The three mesh passes of a race course segment: the detailed surface (with collider; its vertex alpha is the
/// ground property the skier simulation reads), the coarse surface and the two border strips. Every number here
/// feeds the ground property under the skis and with it recorded runs, so the arithmetic follows a fixed order.
class RaceSurfaceBuilder
{
public:
    /// Vertices per row of the detailed surface.
    static constexpr int HIGH_COLUMNS = 7;
    /// Vertices per row of the coarse surface.
    static constexpr int LOW_COLUMNS = 3;
    /// Width of each border strip, metres.
    static constexpr float BORDER_WIDTH = 3.0f;
    /// Ray length of the surfaces' ground projections, metres.
    static constexpr float SURFACE_RAY_LENGTH = 50.0f;
    /// Texture repeats per metre of the coarse surface and the border strips.
    static constexpr float REPEATS_PER_METRE = 0.1f;

    /// max(1, round(perMetre × length)) with halves rounded to the even neighbour.
    static int Repeats(float perMetre, float length);
    /// Unit 3D direction of the centre line at sample idx from the samples idx − 2 and idx + 2 (indices clamped);
    /// any idx is accepted.
    static engine::Vector3 SampleTangent(const ISurfaceCourse& course, int idx);
    /// The two samples a tangent at idx is taken between, lo and hi: idx − 2 and idx + 2 clamped to
    /// 0 .. sampleCount − 1, moved one apart where both clamp to the same end. sampleCount must be at least 2.
    static void TangentSamples(int idx, int sampleCount, int& lo, int& hi);
    /// min(1, dot) of the normalised ground directions of the tangents at idx − 2 and idx + 2.
    static float Straightness(const ISurfaceCourse& course, int idx);
    /// Signed bend at sample pIdx in radians, positive in a right-hand bend; 0 for pIdx < 2.
    static float SignedCurveAngle(const ISurfaceCourse& course, int pIdx);

    /// Rebuilds the detailed surface into `mesh`; answers the box around the rows' centre-line samples.
    static engine::Bounds BuildHighMesh(const ISurfaceCourse& course, const SurfaceSpan& span, engine::Mesh& mesh);
    /// Rebuilds the coarse surface (every second sample, three vertices per row) into `mesh`.
    static void BuildLowMesh(const ISurfaceCourse& course, const SurfaceSpan& span, engine::Mesh& mesh);
    /// Rebuilds the left and the right border strip.
    static void BuildBorders(const ISurfaceCourse& course, const SurfaceSpan& span, engine::Mesh& left,
                             engine::Mesh& right);
};

} // namespace korveld
