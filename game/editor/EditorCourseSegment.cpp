/*
 * Builds and checks one piece of the course in the editor: a flat outline that serves to find
 * pieces lying on each other, and a mesh on the ground whose vertex colours show the outcome.
 * UpdateHighMesh tests its edges against the outlines of the other pieces, so outlines have to be
 * current before meshes are built; RefreshPasses and RefreshAt both run the two stages in that
 * order. Both stages read the renderer's samples between the piece's two control points. The
 * renderer's list must hold only pieces of this class, since its entries are cast without a check.
 */
#include "game/editor/EditorCourseSegment.h"

#include "engine/async/FrameBudget.h"
#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/course/CourseParts.h"
#include "game/course/TrackRenderer.h"
#include "game/world/ISegmentManager.h"

#include <algorithm>
#include <cmath>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{

/// The horizontal normal to the right of the running direction.
Vector3 RightOf(const Vector3& tangent)
{
    // Running along +z gives +x. The result is as long as the horizontal part of the tangent, and
    // a zero tangent gives a zero vector.
    return {tangent.z, 0.0f, -tangent.x};
}

/// +1 for zero and positive values, -1 for negative ones.
float SignOf(float value)
{
    // Zero has to belong to one side: an outline that passes through the tested height exactly at
    // a corner is then crossed once and not twice.
    return value >= 0.0f ? 1.0f : -1.0f;
}

} // namespace

EditorCourseSegment::EditorCourseSegment(TrackRenderer& renderer, int index,
                                         const std::shared_ptr<engine::Material>& material,
                                         const std::shared_ptr<engine::PhysicMaterial>& physicsMaterial)
    : TrackSegment(renderer, index), mTrackMeshHigh(std::make_shared<engine::Mesh>("TrackHigh"))
{
    // Everything the piece shows hangs below this child of the renderer's object, so the renderer
    // must already have a game object.
    engine::GameObject* root = renderer.GetGameObject()->CreateChild("Segment");
    mSegmentRoot = root;
    // The part and this piece share one mesh object, which lets UpdateHighMesh refill it in place
    // instead of making a new part.
    engine::MeshRenderer* part =
        CourseParts::CreatePart("TrackHigh", *root, material, mTrackMeshHigh, renderer.GetTerrain(), physicsMaterial,
                                physicsMaterial != nullptr, renderer.TrackLayer);
    // The editor course is always shown.
    CourseParts::Show(part, true);
    mHighresMeshObject = part;
}

EditorCourseSegment::~EditorCourseSegment() = default;

// The defaulted destructor does not do this work, so Remove has to run before a piece is dropped.
void EditorCourseSegment::Remove()
{
    CourseParts::RemovePart(mHighresMeshObject);
    CourseParts::DestroyObject(mSegmentRoot);
}

int EditorCourseSegment::StartSample() const
{
    const TrackDefinition::ControlPoint* a = PointStart();
    // -1 marks a missing control point; the outline and mesh code reject negative indices.
    return a != nullptr ? a->SampleIndex : -1;
}

int EditorCourseSegment::EndSample() const
{
    const TrackDefinition::ControlPoint* b = PointEnd();
    return b != nullptr ? b->SampleIndex : -1;
}

bool EditorCourseSegment::IsFirst() const
{
    return StartSample() == 0;
}

bool EditorCourseSegment::IsLast() const
{
    // Without samples and without an end point both sides are -1 and the answer is true, so
    // UpdateHighMesh asks only after its range check.
    return EndSample() == static_cast<int>(mTrackRenderer->SamplePoints().size()) - 1;
}

void EditorCourseSegment::UpdateTrackPoly()
{
    // Cleared before the range check, so a piece without a usable span keeps no old outline and
    // contains no point.
    mPolygon.clear();
    const auto& samples = mTrackRenderer->SamplePoints();
    const int s = StartSample();
    const int e = EndSample();
    if (s < 0 || e < s || e >= static_cast<int>(samples.size()))
    {
        return;
    }
    std::vector<Vector2> left;
    std::vector<Vector2> right;
    for (int i = s; i <= e; ++i)
    {
        // Thins the outline to even sample indices but keeps both ends, so that neighbouring
        // outlines reach their shared sample: samples 5 to 10 give 5, 6, 8 and 10.
        if (i != s && i != e && i % 2 != 0)
        {
            continue;
        }
        const float t = e > s ? static_cast<float>(i - s) / static_cast<float>(e - s) : 0.0f;
        const float d = OutlineHalfWidth(t);
        const Vector3 p = samples[static_cast<std::size_t>(i)].Position;
        const Vector3 n = RightOf(mTrackRenderer->GetSamplePointTangent(i));
        const Vector3 l = p - n * d;
        const Vector3 r = p + n * d;
        left.emplace_back(l.x, l.z);
        right.emplace_back(r.x, r.z);
    }
    mPolygon = left;
    // The right side is appended backwards to make one closed ring: left 5, 6, 8, 10, then right
    // 10, 8, 6, 5. Appended forwards, the ring would cross itself.
    mPolygon.insert(mPolygon.end(), right.rbegin(), right.rend());
    mBoundMin = mBoundMax = mPolygon.front();
    for (const Vector2& point : mPolygon)
    {
        mBoundMin = {std::min(mBoundMin.x, point.x), std::min(mBoundMin.y, point.y)};
        mBoundMax = {std::max(mBoundMax.x, point.x), std::max(mBoundMax.y, point.y)};
    }
}

bool EditorCourseSegment::PointInTrackPoly(const Vector2& p) const
{
    // The empty test comes first because the box is only set together with an outline. The box
    // then spares the edge loop for distant points.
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
        // Counts the edges crossed to the left of the point; an odd number means inside. In a
        // square from 0 to 4, the point (2, 1) has only the edge at x = 0 on its left, so it is
        // inside. The sign test has to stand first: it rules out level edges, for which the
        // division would be by zero.
        if (SignOf(a.y - p.y) != SignOf(b.y - p.y) && p.x > a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y))
        {
            inside = !inside;
        }
    }
    return inside;
}

// The handle turns false once the renderer is destroyed, so it is tested again after each possible
// wait. The clock and the wait counter are held by reference and have to outlive the task; the
// counter grows only when all passes finish.
engine::Task<engine::Result<void>> EditorCourseSegment::RefreshPasses(engine::Handle<TrackRenderer> renderer,
                                                                      const engine::IMillisecondClock& clock,
                                                                      int& waits)
{
    engine::FrameBudget budget(clock, TrackRenderer::MAX_TIME_PER_FRAME);
    budget.Start();
    // Pass 0 numbers the pieces, pass 1 makes the outlines, pass 2 the meshes. In a single loop,
    // an early piece would be tested against outdated outlines of the later ones.
    for (int pass = 0; pass < 3; ++pass)
    {
        // The list's length is read again before every item: another refresh may have shortened it.
        for (std::size_t i = 0; renderer && i < renderer->TrackSegments().size(); ++i)
        {
            // This raw pointer must not be used after the wait below, since the piece may be gone
            // by then.
            auto* segment = static_cast<EditorCourseSegment*>(renderer->TrackSegments()[i].get());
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
        }
        if (!renderer)
        {
            co_return engine::Result<void>::Fail("course renderer destroyed during a pass");
        }
    }
    waits += budget.WaitCount();
    co_return engine::Result<void>::Ok();
}

void EditorCourseSegment::RefreshAt(TrackRenderer& renderer, int sampleIndex)
{
    std::vector<EditorCourseSegment*> touched;
    for (const auto& item : renderer.TrackSegments())
    {
        auto* segment = static_cast<EditorCourseSegment*>(item.get());
        const TrackDefinition::ControlPoint* a = segment->PointStart();
        const TrackDefinition::ControlPoint* b = segment->PointEnd();
        // An inner control point's sample ends one piece and starts the next, so both are
        // collected; at either end of the course it is one piece.
        if ((a != nullptr && a->SampleIndex == sampleIndex) || (b != nullptr && b->SampleIndex == sampleIndex))
        {
            touched.push_back(segment);
        }
    }
    for (EditorCourseSegment* segment : touched)
    {
        segment->UpdateTrackPoly();
    }
    for (EditorCourseSegment* segment : touched)
    {
        segment->Refresh();
    }
}

bool EditorCourseSegment::Overlaps(const std::vector<std::unique_ptr<TrackSegment>>& segments,
                                   const EditorCourseSegment* self, const Vector2& point)
{
    for (const auto& item : segments)
    {
        const auto* other = static_cast<const EditorCourseSegment*>(item.get());
        // A piece's own edge points lie on its own outline, so it has to be left out of the
        // search.
        if (other != self && other->PointInTrackPoly(point))
        {
            return true;
        }
    }
    return false;
}

void EditorCourseSegment::UpdateHighMesh()
{
    const TrackDefinition::ControlPoint* a = PointStart();
    const TrackDefinition::ControlPoint* b = PointEnd();
    const auto& samples = mTrackRenderer->SamplePoints();
    const int count = static_cast<int>(samples.size());
    const int s = StartSample();
    const int e = EndSample();
    // Marks the piece invalid and leaves before the mesh is touched, so the previous mesh stays in
    // place.
    if (a == nullptr || b == nullptr || s < 0 || e >= count || e < s)
    {
        mIsValid = false;
        return;
    }
    const int n = e - s;
    // About one texture repeat per 10 m, rounded to a whole number so that the pattern is complete
    // at both ends: 47 m gives 5 repeats, 4 m still gives 1.
    const float repeats = std::max(1.0f, std::nearbyint(GetLength() * 0.1f));
    const bool first = IsFirst();
    const bool last = IsLast();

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
            // Two triangles per cell between row r and the next; adding VERTICES_PER_SAMPLE moves
            // to the same column one row on. A span of one sample has a row of vertices but no
            // triangles.
            triangles.insert(triangles.end(), {v, v + VERTICES_PER_SAMPLE, v + 1, v + 1, v + VERTICES_PER_SAMPLE,
                                               v + VERTICES_PER_SAMPLE + 1});
        }
    }

    mIsValid = true;
    // Each edge passes the id found at the previous sample to the next lookup. They are kept apart
    // because the two edges may lie in different slope segments.
    std::int32_t hintLeft = -1;
    std::int32_t hintRight = -1;
    ISegmentManager* slopes = mTrackRenderer->SegmentManager();
    const auto& segments = mTrackRenderer->TrackSegments();
    for (int f = s; f <= e; ++f)
    {
        const float t = n > 0 ? static_cast<float>(f - s) / static_cast<float>(n) : 0.0f;
        const float width = MeshWidth(t);
        const TrackRenderer::SamplePoint& sample = samples[static_cast<std::size_t>(f)];
        // Position of the race line across the mesh, 0 at the left edge and 1 at the right: an
        // offset of 2 m on a width of 8 m gives 0.75. The width has to be above zero.
        const float q = engine::Mathf::Clamp((sample.RaceLineDist + width / 2.0f) / width, 0.0f, 1.0f);
        const float ice = engine::Mathf::Lerp(a->IceStrength, b->IceStrength, t);
        const float h = 0.3f + 0.5f * ice;
        const bool splitBand = a->IsCheckpoint && f - s < 3;
        const Vector3 p = sample.Position;
        const Vector3 right = RightOf(mTrackRenderer->GetSamplePointTangent(f));
        const Vector3 l3 = p - right * (width / 2.0f);
        const Vector3 r3 = p + right * (width / 2.0f);
        const Vector2 l(l3.x, l3.z);
        const Vector2 rr(r3.x, r3.z);
        // Without a segment manager the id is 0, which counts as inside the area.
        const std::int32_t idL = slopes != nullptr ? slopes->GetSegmentId(l, hintLeft) : 0;
        const std::int32_t idR = slopes != nullptr ? slopes->GetSegmentId(rr, hintRight) : 0;
        hintLeft = idL;
        hintRight = idR;
        float inL = idL == -1 ? 0.0f : 1.0f;
        float inR = idR == -1 ? 0.0f : 1.0f;
        // The end samples are shared with the neighbours, whose outlines touch them, so only inner
        // samples are tested for overlap.
        if (s < f && f < e)
        {
            if (Overlaps(segments, this, l))
            {
                mIsValid = false;
                inL = 0.0f;
            }
            if (Overlaps(segments, this, rr))
            {
                mIsValid = false;
                inR = 0.0f;
            }
        }
        // The first and the last piece may leave the area.
        if (!first && !last && (idL == -1 || idR == -1))
        {
            // The edge colours set above still show the exit on the first and last piece, although
            // it does not make them invalid.
            mIsValid = false;
        }
        for (int k = 0; k < VERTICES_PER_SAMPLE; ++k)
        {
            const float S = static_cast<float>(k) / static_cast<float>(VERTICES_PER_SAMPLE - 1);
            // Every vertex gets its own ray, starting 25 m above the centre-line height, so the
            // mesh follows the ground across its width as well.
            const engine::RaycastHit hit =
                mTrackRenderer->ProjectToGround(p + right * (-width / 2.0f + width * S), 50.0f);
            vertices.push_back(hit.point + Vector3::Up() * TrackElevation);
            normals.push_back(hit.normal);
            uvs.emplace_back(S, repeats * t);
            // Ice is strongest around the race line and absent on the outer columns. At strength
            // 1, h is 0.8: the full value holds up to 0.13 of the width from the line and is gone
            // at 0.3.
            const float w = k == 0 || k == VERTICES_PER_SAMPLE - 1
                                ? 0.0f
                                : ice * (1.0f - engine::Mathf::Clamp(6.0f * std::fabs(S - q) - h, 0.0f, 1.0f));
            // Red blends the state of the two edges across the row, blue marks the first three
            // samples after a checkpoint, and alpha carries the ice from 0.5 (none) to 1.
            colors.emplace_back(inL + (inR - inL) * S, Green(f, S, splitBand, p), splitBand ? 1.0f : 0.0f,
                                0.5f + 0.5f * w);
        }
    }
    // The old triangles index the old vertices, so they have to go before a list of another length
    // is set.
    mTrackMeshHigh->Clear();
    // Both UV channels get the same coordinates; only the second call may move the vector.
    mTrackMeshHigh->SetVertices(std::move(vertices));
    (void)mTrackMeshHigh->SetNormals(std::move(normals));
    (void)mTrackMeshHigh->SetUVs(0, uvs);
    (void)mTrackMeshHigh->SetUVs(1, std::move(uvs));
    (void)mTrackMeshHigh->SetTriangles(std::move(triangles));
    (void)mTrackMeshHigh->SetColors(std::move(colors));
    // Comes last because the collider is rebuilt from the finished mesh.
    if (mHighresMeshObject)
    {
        CourseParts::RebuildCollider(mHighresMeshObject.Get(), mTrackMeshHigh);
    }
}

} // namespace korveld
