#include "game/editor/SpeedEditorRenderer.h"

#include "engine/async/FrameBudget.h"
#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/CourseParts.h"
#include "game/course/Flag.h"
#include "game/world/ISegmentManager.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Result;
using engine::Task;
using engine::Vector2;
using engine::Vector3;

namespace
{

/// The horizontal normal to the right of the running direction.
Vector3 RightOf(const Vector3& tangent)
{
    return {tangent.z, 0.0f, -tangent.x};
}

/// +1 for zero and positive values, -1 for negative ones.
float SignOf(float value)
{
    return value >= 0.0f ? 1.0f : -1.0f;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Segment

SpeedEditorRenderer::Segment::Segment(SpeedEditorRenderer& renderer, int controlPointIndex)
    : TrackSegment(renderer, controlPointIndex), mRenderer(&renderer),
      mTrackMeshHigh(std::make_shared<engine::Mesh>("TrackHigh"))
{
    engine::GameObject* root = renderer.GetGameObject()->CreateChild("Segment");
    mSegmentRoot = root;
    engine::MeshRenderer* part =
        CourseParts::CreatePart("TrackHigh", *root, renderer.Material, mTrackMeshHigh, renderer.GetTerrain(),
                                renderer.PhysicsMaterial, renderer.PhysicsMaterial != nullptr, renderer.TrackLayer);
    CourseParts::Show(part, true);
    mHighresMeshObject = part;
}

SpeedEditorRenderer::Segment::~Segment() = default;

void SpeedEditorRenderer::Segment::Refresh()
{
    UpdateHighMesh();
    UpdateFlags();
}

void SpeedEditorRenderer::Segment::Remove()
{
    DestroyFlags();
    CourseParts::RemovePart(mHighresMeshObject);
    CourseParts::DestroyObject(mSegmentRoot);
    mFlagPair.reset();
    mFlagType = 0;
}

void SpeedEditorRenderer::Segment::UpdateTrackPoly()
{
    mPolygon.clear();
    const TrackDefinition::ControlPoint* a = PointStart();
    const TrackDefinition::ControlPoint* b = PointEnd();
    if (a == nullptr || b == nullptr)
    {
        return;
    }
    const auto& samples = mRenderer->SamplePoints();
    const int s = a->SampleIndex;
    const int e = b->SampleIndex;
    std::vector<Vector2> left;
    std::vector<Vector2> right;
    for (int i = s; i <= e && i < static_cast<int>(samples.size()); ++i)
    {
        if (i != s && i != e && i % 2 != 0)
        {
            continue;
        }
        const float t = e > s ? static_cast<float>(i - s) / static_cast<float>(e - s) : 0.0f;
        const float d = engine::Mathf::Lerp(a->Width, b->Width, t) / 2.0f;
        const Vector3 p = samples[static_cast<std::size_t>(i)].Position;
        const Vector3 n = RightOf(mRenderer->GetSamplePointTangent(i));
        const Vector3 l = p - n * d;
        const Vector3 r = p + n * d;
        left.emplace_back(l.x, l.z);
        right.emplace_back(r.x, r.z);
    }
    mPolygon = left;
    mPolygon.insert(mPolygon.end(), right.rbegin(), right.rend());
    if (mPolygon.empty())
    {
        return;
    }
    mBoundMin = mBoundMax = mPolygon.front();
    for (const Vector2& point : mPolygon)
    {
        mBoundMin = {std::min(mBoundMin.x, point.x), std::min(mBoundMin.y, point.y)};
        mBoundMax = {std::max(mBoundMax.x, point.x), std::max(mBoundMax.y, point.y)};
    }
}

bool SpeedEditorRenderer::Segment::PointInTrackPoly(const Vector2& p) const
{
    if (mPolygon.empty() || p.x < mBoundMin.x || p.x > mBoundMax.x || p.y < mBoundMin.y || p.y > mBoundMax.y)
    {
        return false;
    }
    bool inside = false;
    const std::size_t count = mPolygon.size();
    for (std::size_t j = 0; j < count; ++j)
    {
        const Vector2& a = mPolygon[j];
        const Vector2& b = mPolygon[(j + 1) % count];
        if (SignOf(a.y - p.y) != SignOf(b.y - p.y) && p.x > a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y))
        {
            inside = !inside;
        }
    }
    return inside;
}

void SpeedEditorRenderer::Segment::UpdateHighMesh()
{
    const TrackDefinition::ControlPoint* a = PointStart();
    const TrackDefinition::ControlPoint* b = PointEnd();
    const auto& samples = mRenderer->SamplePoints();
    const int count = static_cast<int>(samples.size());
    if (a == nullptr || b == nullptr || a->SampleIndex < 0 || b->SampleIndex >= count || b->SampleIndex < a->SampleIndex)
    {
        mIsValid = false;
        return;
    }
    const int s = a->SampleIndex;
    const int e = b->SampleIndex;
    const int n = e - s;
    const float repeats = std::max(1.0f, std::nearbyint(GetLength() * 0.1f));
    const TrackDefinition* course = mRenderer->GetTrackDefinition();
    const bool anchoredAtFinish = course != nullptr && course->EndAnchorId >= 0;
    const float markerWeight = s == 0 || (anchoredAtFinish && e == count - 1) ? 0.0f : 1.0f;

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<engine::Color> colors;
    std::vector<int> triangles;
    const std::size_t vertexCount = static_cast<std::size_t>(VERTICES_PER_SAMPLE * (n + 1));
    vertices.reserve(vertexCount);
    normals.reserve(vertexCount);
    uvs.reserve(vertexCount);
    colors.reserve(vertexCount);
    for (int r = 0; r < n; ++r)
    {
        for (int k = 0; k < VERTICES_PER_SAMPLE - 1; ++k)
        {
            const int v = VERTICES_PER_SAMPLE * r + k;
            triangles.insert(triangles.end(), {v, v + VERTICES_PER_SAMPLE, v + 1, v + 1, v + VERTICES_PER_SAMPLE,
                                               v + VERTICES_PER_SAMPLE + 1});
        }
    }

    mIsValid = true;
    std::int32_t hintLeft = -1;
    std::int32_t hintRight = -1;
    ISegmentManager* slopes = mRenderer->SegmentManager();
    for (int f = s; f <= e; ++f)
    {
        const float t = n > 0 ? static_cast<float>(f - s) / static_cast<float>(n) : 0.0f;
        const float width = engine::Mathf::Lerp(MESH_SCALE * a->Width, MESH_SCALE * b->Width, t);
        const TrackRenderer::SamplePoint& sample = samples[static_cast<std::size_t>(f)];
        const float q = engine::Mathf::Clamp((sample.RaceLineDist + width / 2.0f) / width, 0.0f, 1.0f);
        const float ice = engine::Mathf::Lerp(a->IceStrength, b->IceStrength, t);
        const float h = 0.3f + 0.5f * ice;
        const bool splitBand = a->IsCheckpoint && f - s < 3;
        const Vector3 p = sample.Position;
        const Vector3 right = RightOf(mRenderer->GetSamplePointTangent(f));
        const Vector3 l3 = p - right * (width / 2.0f);
        const Vector3 r3 = p + right * (width / 2.0f);
        const Vector2 l(l3.x, l3.z);
        const Vector2 rr(r3.x, r3.z);
        const std::int32_t idL = slopes != nullptr ? slopes->GetSegmentId(l, hintLeft) : 0;
        const std::int32_t idR = slopes != nullptr ? slopes->GetSegmentId(rr, hintRight) : 0;
        hintLeft = idL;
        hintRight = idR;
        float inL = idL == -1 ? 0.0f : 1.0f;
        float inR = idR == -1 ? 0.0f : 1.0f;
        if (s < f && f < e)
        {
            if (mRenderer->CheckForOverlaps(this, l))
            {
                mIsValid = false;
                inL = 0.0f;
            }
            if (mRenderer->CheckForOverlaps(this, rr))
            {
                mIsValid = false;
                inR = 0.0f;
            }
        }
        if (s != 0 && e != count - 1 && (idL == -1 || idR == -1))
        {
            mIsValid = false;
        }
        for (int k = 0; k < VERTICES_PER_SAMPLE; ++k)
        {
            const float S = static_cast<float>(k) / static_cast<float>(VERTICES_PER_SAMPLE - 1);
            const engine::RaycastHit hit =
                mRenderer->ProjectToGround(p + right * (-width / 2.0f + width * S), 50.0f);
            vertices.push_back(hit.point + Vector3::Up() * TrackElevation);
            normals.push_back(hit.normal);
            uvs.emplace_back(S, repeats * t);
            const float w = k == 0 || k == VERTICES_PER_SAMPLE - 1
                                ? 0.0f
                                : ice * (1.0f - engine::Mathf::Clamp(6.0f * std::fabs(S - q) - h, 0.0f, 1.0f));
            colors.emplace_back(inL + (inR - inL) * S, markerWeight * mRenderer->Green(f, S, splitBand),
                                splitBand ? 1.0f : 0.0f, 0.5f + 0.5f * w);
        }
    }
    mTrackMeshHigh->Clear();
    mTrackMeshHigh->SetVertices(std::move(vertices));
    (void)mTrackMeshHigh->SetNormals(std::move(normals));
    (void)mTrackMeshHigh->SetUVs(0, uvs);
    (void)mTrackMeshHigh->SetUVs(1, std::move(uvs));
    (void)mTrackMeshHigh->SetTriangles(std::move(triangles));
    (void)mTrackMeshHigh->SetColors(std::move(colors));
    if (mHighresMeshObject)
    {
        CourseParts::RebuildCollider(mHighresMeshObject.Get(), mTrackMeshHigh);
    }
}

void SpeedEditorRenderer::Segment::DestroyFlags()
{
    CourseParts::DestroyFlagObject(mFlagLeft);
    CourseParts::DestroyFlagObject(mFlagRight);
}

void SpeedEditorRenderer::Segment::PlaceFlags()
{
    TrackDefinition::ControlPoint* p = PointEnd();
    const auto& samples = mRenderer->SamplePoints();
    if (p == nullptr || p->SampleIndex < 0 || p->SampleIndex >= static_cast<int>(samples.size()))
    {
        return;
    }
    const Vector3 c = samples[static_cast<std::size_t>(p->SampleIndex)].Position;
    const Vector3 t = mRenderer->GetSamplePointTangent(p->SampleIndex);
    const Vector3 o = RightOf(t) * ((p->Width + GATE_WIDTH) / 2.0f);
    const Vector3 down(0.0f, 0.5f, 0.0f);
    const Vector3 left = mRenderer->ProjectToGround(c - o, 100.0f).point - down;
    const Vector3 right = mRenderer->ProjectToGround(c + o, 100.0f).point - down;
    mFlagPair = CourseParts::PlaceGate(mFlagLeft.Get(), mFlagRight.Get(), left, right, t, 3.0f, p);
}

void SpeedEditorRenderer::Segment::UpdateFlags()
{
    TrackDefinition::ControlPoint* end = PointEnd();
    const bool hasGate = end != nullptr && end->GateType != TrackDefinition::EGateType::Hidden;
    const std::pair<const Flag*, int> look =
        hasGate ? mRenderer->GateLook(mRenderer->mFlagCount) : std::pair<const Flag*, int>{};
    const Flag* prefab = look.first;
    const int wanted = look.second;
    engine::GameObject* root = mSegmentRoot.Get();
    const auto makeMissing = [&]
    {
        if (prefab == nullptr || root == nullptr)
        {
            return;
        }
        if (!mFlagLeft)
        {
            mFlagLeft = CourseParts::MakeFlag(*prefab, *root, "FlagLeft");
        }
        if (!mFlagRight)
        {
            mFlagRight = CourseParts::MakeFlag(*prefab, *root, "FlagRight");
        }
    };
    // A colour change (or a gate turned hidden) takes the old poles away at once.
    if (wanted != mFlagType && (mRenderer->AlternatesColours() || wanted == 0))
    {
        DestroyFlags();
        mFlagPair.reset();
    }
    mFlagType = wanted;
    if (wanted == 0)
    {
        return;
    }
    makeMissing();
    PlaceFlags();
    // Every gate counts, also one whose pole template is missing, so the colours keep alternating.
    ++mRenderer->mFlagCount;
}

// ---------------------------------------------------------------------------------------------------------------
// Renderer

SpeedEditorRenderer::~SpeedEditorRenderer() = default;

Task<Result<void>> SpeedEditorRenderer::Refresh()
{
    engine::Handle<SpeedEditorRenderer> self(this);
    if (auto spline = co_await TrackRenderer::Refresh(); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    const int m = mTrackDefinition != nullptr ? static_cast<int>(mTrackDefinition->ControlPoints().size()) : 0;
    while (!mTrackSegments.empty() && static_cast<int>(mTrackSegments.size()) > m - 1)
    {
        mTrackSegments.back()->Remove();
        mTrackSegments.pop_back();
    }
    while (static_cast<int>(mTrackSegments.size()) < m - 1)
    {
        mTrackSegments.push_back(std::make_unique<Segment>(*this, -1));
    }
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    mFlagCount = 0;

    engine::FrameBudget budget(BudgetClock(), MAX_TIME_PER_FRAME);
    budget.Start();
    for (int pass = 0; pass < 3; ++pass)
    {
        // The list's length is read again before every item: another refresh may have shortened it.
        for (std::size_t i = 0; i < mTrackSegments.size(); ++i)
        {
            auto* segment = static_cast<Segment*>(mTrackSegments[i].get());
            if (pass == 0)
            {
                segment->SetControlPointIndex(static_cast<int>(i));
            }
            else if (pass == 1)
            {
                segment->UpdateTrackPoly();
            }
            else
            {
                segment->Refresh();
            }
            co_await budget.YieldIfOverBudget();
            if (!self)
            {
                co_return Result<void>::Fail("course renderer destroyed during a pass");
            }
        }
    }
    CountBudgetWaits(budget.WaitCount());
    co_return Result<void>::Ok();
}

Task<Result<void>> SpeedEditorRenderer::RefreshSinglePoint(TrackDefinition::ControlPoint* controlPoint)
{
    engine::Handle<SpeedEditorRenderer> self(this);
    if (auto spline = co_await TrackRenderer::RefreshSinglePoint(controlPoint); !spline)
    {
        co_return spline;
    }
    if (!self)
    {
        co_return Result<void>::Fail("course renderer destroyed during a pass");
    }
    if (auto line = co_await RecalculateRaceLine(); !line)
    {
        co_return line;
    }
    if (!self || controlPoint == nullptr)
    {
        co_return Result<void>::Ok();
    }
    const int k = controlPoint->SampleIndex;
    std::vector<Segment*> touched;
    for (const auto& item : mTrackSegments)
    {
        auto* segment = static_cast<Segment*>(item.get());
        const TrackDefinition::ControlPoint* a = segment->PointStart();
        const TrackDefinition::ControlPoint* b = segment->PointEnd();
        if ((a != nullptr && a->SampleIndex == k) || (b != nullptr && b->SampleIndex == k))
        {
            touched.push_back(segment);
        }
    }
    for (Segment* segment : touched)
    {
        segment->UpdateTrackPoly();
    }
    for (Segment* segment : touched)
    {
        segment->Refresh();
    }
    co_return Result<void>::Ok();
}

bool SpeedEditorRenderer::IsValid() const
{
    return std::all_of(mTrackSegments.begin(), mTrackSegments.end(),
                       [](const std::unique_ptr<TrackSegment>& segment) { return segment->IsValid(); });
}

bool SpeedEditorRenderer::CheckForOverlaps(const Segment* segment, const Vector2& point) const
{
    for (const auto& item : mTrackSegments)
    {
        const auto* other = static_cast<const Segment*>(item.get());
        if (other != segment && other->PointInTrackPoly(point))
        {
            return true;
        }
    }
    return false;
}

SpeedEditorRenderer::Segment* SpeedEditorRenderer::GetSegment(int i) const
{
    if (i < 0 || i >= static_cast<int>(mTrackSegments.size()))
    {
        return nullptr;
    }
    return static_cast<Segment*>(mTrackSegments[static_cast<std::size_t>(i)].get());
}

// ---------------------------------------------------------------------------------------------------------------
// Disciplines

float DownhillEditorRenderer::Green(int f, float /*s*/, bool splitBand) const
{
    const int last = static_cast<int>(SamplePoints().size()) - 1;
    Vector3 before = GetSamplePointTangent(std::clamp(f - 2, 0, std::max(0, last)));
    Vector3 after = GetSamplePointTangent(std::clamp(f + 2, 0, std::max(0, last)));
    before.y = 0.0f;
    after.y = 0.0f;
    const float cosine = std::min(1.0f, Vector3::Dot(before.Normalized(), after.Normalized()));
    return cosine >= 0.98f || splitBand ? 0.5f : 1.0f;
}

std::pair<const Flag*, int> SuperGEditorRenderer::GateLook(int gatesPlaced) const
{
    return gatesPlaced % 2 == 0 ? std::pair<const Flag*, int>{FlagPrefabRed, FLAG_RED}
                                : std::pair<const Flag*, int>{FlagPrefabBlue, FLAG_BLUE};
}

float SuperGEditorRenderer::Green(int f, float s, bool /*splitBand*/) const
{
    const auto& samples = SamplePoints();
    const float m = f >= 0 && f < static_cast<int>(samples.size()) &&
                            samples[static_cast<std::size_t>(f)].RaceLineDist < 0.0f
                        ? 0.0f
                        : 1.0f;
    return 1.0f - engine::Mathf::Clamp(1.2f * std::fabs(m - s), 0.0f, 1.0f);
}

} // namespace korveld
