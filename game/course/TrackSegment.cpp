/*
 * Resolves a course piece to its two control points and its length by looking them up in the
 * renderer's course definition at each call. A piece stores only the renderer and its start index,
 * so it follows edits of the control-point list and of the sample indices without being told. A
 * missing point comes back as null, and the length then falls to 0.
 */
#include "game/course/TrackSegment.h"

#include "game/course/TrackRenderer.h"

#include <cstddef>

namespace korveld
{

TrackSegment::TrackSegment(TrackRenderer& trackRenderer, int controlPointIndex)
    : mTrackRenderer(&trackRenderer), mControlPointIndex(controlPointIndex)
{
}

namespace
{

TrackDefinition::ControlPoint* ControlPointAt(const TrackRenderer& renderer, int index)
{
    const TrackDefinition* definition = renderer.GetTrackDefinition();
    if (definition == nullptr || index < 0 || index >= static_cast<int>(definition->ControlPoints().size()))
    {
        return nullptr;
    }
    return definition->ControlPoints()[static_cast<std::size_t>(index)].get();
}

} // namespace

TrackDefinition::ControlPoint* TrackSegment::PointStart() const
{
    return ControlPointAt(*mTrackRenderer, mControlPointIndex);
}

TrackDefinition::ControlPoint* TrackSegment::PointEnd() const
{
    return ControlPointAt(*mTrackRenderer, mControlPointIndex + 1);
}

int TrackSegment::CpCount() const
{
    const TrackDefinition* definition = mTrackRenderer->GetTrackDefinition();
    return definition != nullptr ? static_cast<int>(definition->ControlPoints().size()) : 0;
}

float TrackSegment::GetLength() const
{
    const TrackDefinition::ControlPoint* start = PointStart();
    const TrackDefinition::ControlPoint* end = PointEnd();
    const auto& samples = mTrackRenderer->SamplePoints();
    if (start == nullptr || end == nullptr)
    {
        return 0.0f;
    }
    const int n = static_cast<int>(samples.size());
    // Sample indices live in the control points, apart from the sample list, so both are checked
    // against its current size before they are used.
    if (start->SampleIndex < 0 || start->SampleIndex >= n || end->SampleIndex < 0 || end->SampleIndex >= n)
    {
        return 0.0f;
    }
    // With 120 m at the start sample and 165 m at the end sample the piece is 45 m long.
    return samples[static_cast<std::size_t>(end->SampleIndex)].Distance -
           samples[static_cast<std::size_t>(start->SampleIndex)].Distance;
}

} // namespace korveld
