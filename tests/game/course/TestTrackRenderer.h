#pragma once

#include "game/course/TrackRenderer.h"

#include <vector>

namespace korveld::test_support
{

/// The smallest concrete course renderer: the base passes and queries, no pieces of its own.
class TestTrackRenderer final : public TrackRenderer
{
public:
    KV_COMPONENT_CLONE(TestTrackRenderer)

    TestTrackRenderer() = default;

    void UpdateVisibility(const engine::Vector3&, const engine::Vector3&) override {}
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }

    using TrackRenderer::UpdateSegments;

private:
    TestTrackRenderer(const TestTrackRenderer& other) : TrackRenderer(other) {}
};

} // namespace korveld::test_support
