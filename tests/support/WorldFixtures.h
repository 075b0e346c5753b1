#pragma once

// Builders for the ski-area world tests and benchmarks: slope segments from rectangles and polygons under one
// segment manager, a course renderer whose samples and control points are set directly (no spline pass), and a
// slope object that records the calls it receives.

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/course/TrackRenderer.h"
#include "game/course/TrackSegment.h"
#include "game/model/TrackDefinition.h"
#include "game/world/ISlopeObject.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SlopeSegment.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korveld::test_support
{

/// A course renderer whose samples, control points and pieces are set by the test. Pieces span consecutive control
/// points, as in the real renderers.
class SampledCourse final : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(SampledCourse)
    SampledCourse() = default;

    /// Samples every `spacing` metres along the polyline `points` (ground height 0 unless `height` is given),
    /// all `width` wide; one control point per polyline point, bound to its nearest sample.
    void Build(const std::vector<engine::Vector2>& points, float spacing, float width,
               float (*height)(float, float) = nullptr)
    {
        mCourse = std::make_unique<TrackDefinition>();
        mTrackDefinition = mCourse.get();
        mSamplePoints.clear();
        float distance = 0.0f;
        std::vector<int> cpSamples;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            cpSamples.push_back(static_cast<int>(mSamplePoints.size()));
            const engine::Vector2 a = points[i];
            const engine::Vector2 b = i + 1 < points.size() ? points[i + 1] : a;
            const float length = (b - a).Magnitude();
            const int steps = i + 1 < points.size() ? std::max(1, static_cast<int>(length / spacing)) : 1;
            for (int s = 0; s < steps; ++s)
            {
                const engine::Vector2 p = a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps));
                SamplePoint sample;
                sample.Position = engine::Vector3(p.x, height != nullptr ? height(p.x, p.y) : 0.0f, p.y);
                sample.Width = width;
                sample.Distance = distance;
                distance += length / static_cast<float>(steps);
                mSamplePoints.push_back(sample);
            }
        }
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const engine::Vector3 p(points[i].x, 0.0f, points[i].y);
            mCourse->AddControlPoint(p, engine::Vector3::Up(), TrackDefinition::EGateType::Both, false, width, 0.0f);
            mCourse->GetCp(static_cast<int>(i))->SampleIndex = cpSamples[i];
        }
        UpdateSegments([this](int span) { return std::make_unique<Piece>(*this, span); });
    }

    void UpdateVisibility(const engine::Vector3&, const engine::Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }

private:
    class Piece final : public TrackSegment
    {
    public:
        Piece(TrackRenderer& renderer, int cp) : TrackSegment(renderer, cp) {}
        void Refresh() override {}
        void Remove() override {}
        bool IsValid() const override { return true; }
    };

    SampledCourse(const SampledCourse& other) : TrackRenderer(other) {}

    std::unique_ptr<TrackDefinition> mCourse;
};

/// Slope segments under one manager object; segments are children of the manager, in creation order.
class SegmentGraph
{
public:
    explicit SegmentGraph(engine::Scene& scene)
    {
        engine::GameObject* root = scene.CreateGameObject("Segments");
        Manager = root->AddComponent<SegmentManager>();
    }

    /// A segment with the given outline (x, z points), appended to the manager's list.
    SlopeSegment* Add(std::int32_t id, std::vector<engine::Vector2> outline)
    {
        engine::GameObject* object = Manager->GetGameObject()->CreateChild("Segment " + std::to_string(id));
        auto* segment = object->AddComponent<SlopeSegment>();
        segment->Id = id;
        segment->Description = "seg" + std::to_string(id);
        segment->Points = std::move(outline);
        segment->CalculateBounds();
        Manager->Segments.push_back(segment);
        return segment;
    }

    /// An axis-aligned rectangle, corners in clockwise order seen from above (x right, z up).
    SlopeSegment* AddRect(std::int32_t id, float x0, float z0, float x1, float z1)
    {
        return Add(id, {{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}});
    }

    SegmentManager* Manager = nullptr;
};

/// A slope object that records what it was told.
class RecordingSlopeObject final : public engine::Component, public ISlopeObject
{
public:
    KV_COMPONENT_CLONE(RecordingSlopeObject)
    RecordingSlopeObject() = default;

    bool Intersectable = false;
    int LodCalls = 0;
    int SetVisibleCalls = 0;
    int RecreateCalls = 0;
    int ReleaseCalls = 0;
    int QualityCalls = 0;

    bool IsIntersectable() const override { return Intersectable; }
    bool IntersectsWithAnyPoint(const std::vector<engine::Vector2>&) const override { return false; }
    engine::Vector2 Position2d() const override { return GetTransform()->GetPosition().XZ(); }
    void UpdateLod(const engine::Vector2&, SlopeSegment*, const ConfigData*) override { ++LodCalls; }
    void SetVisible(bool visible, bool) override
    {
        ++SetVisibleCalls;
        mVisible = visible;
    }
    bool IsVisible() const override { return mVisible; }
    void SetInUse(bool isInUse) override { mInUse = isInUse; }
    bool IsInUse() const override { return mInUse; }
    void Recreate() override { ++RecreateCalls; }
    void ReleaseMeshData() override { ++ReleaseCalls; }
    void OnQualitySettingsChanged() override { ++QualityCalls; }

private:
    RecordingSlopeObject(const RecordingSlopeObject& other) : engine::Component(other), ISlopeObject(other) {}
    bool mVisible = false;
    bool mInUse = false;
};

} // namespace korveld::test_support
