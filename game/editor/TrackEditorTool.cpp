/*
 * Turns picked ground points into edits of the course definition and shows the result as symbols,
 * labels and the segment overlay. Creating a point changes the definition, waits for the renderer
 * to rebuild the line, then remakes the symbols and searches the buildable segments again, in that
 * order because the later steps read what the earlier ones wrote. Symbols and labels are plain
 * data, which PresentMarkers copies onto scene objects in each running Update. Two index systems
 * meet here: the course begins with two start points that have no symbol, so symbol i belongs to
 * control point i + 2.
 */
#include "game/editor/TrackEditorTool.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/course/FinishPosition.h"
#include "game/course/PoiPosition.h"
#include "game/course/StartPosition.h"
#include "game/course/TrackRenderer.h"
#include "game/editor/EditorMarkers.h"
#include "game/editor/SegmentRenderer.h"
#include "game/world/CameraManager.h"
#include "game/world/PolyArea.h"
#include "game/world/area/SegmentManager.h"
#include "game/world/area/SlopeSegment.h"
#include "game/world/area/TerrainManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korveld
{

using engine::Log;
using engine::Quaternion;
using engine::Task;
using engine::Vector2;
using engine::Vector3;

namespace
{

// Drops the height. Gate distances and segment lookups work in the ground plane, with the world z
// stored as y.
Vector2 Flat(const Vector3& v)
{
    return {v.x, v.z};
}

/// Lies flat on a slope of normal `normal`: looking along the negated normal, up = world right x normal.
Quaternion FlatOn(const Vector3& normal)
{
    // On level ground, with the normal (0, 1, 0), this looks straight down with its top towards
    // +z.
    return Quaternion::LookRotation(normal * -1.0f, Vector3::Cross(Vector3::Right(), normal));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Set-up

Task<void> TrackEditorTool::Init(TrackRenderer* trackRenderer, TerrainManager* terrainManager,
                                 SegmentManager* segmentManager, CameraManager* cameraManager, RaceTypeParams params,
                                 TrackRaceType raceType)
{
    Log::Info("init");
    mTrackRenderer = trackRenderer;
    mTerrainManager = terrainManager;
    mSegmentManager = segmentManager;
    // The overlay is expected on the same object as the segment manager. Without one the editor
    // still works, and the calls to the overlay are skipped.
    mSegmentRenderer = segmentManager != nullptr && segmentManager->GetGameObject() != nullptr
                           ? segmentManager->GetGameObject()->GetComponent<SegmentRenderer>()
                           : nullptr;
    mSelectionType = SelectionType::None;
    mLocationType = SelectionType::None;
    if (mSegmentManager != nullptr)
    {
        // The buildable search reads the edited course from the segment manager.
        mSegmentManager->TrackRenderer = trackRenderer;
        Log::Info("initializing segment manager");
        mSegmentManager->Init();
        Log::Info("finding buildable segments");
        mSegmentManager->FindBuildableSegments();
        if (mSegmentRenderer != nullptr)
        {
            Log::Info("segment renderer init");
            // The overlay takes its segments from the manager's list, so it is built only after
            // the manager's own Init.
            mSegmentRenderer->Init(mSegmentManager->GetSegments());
            ClearFocus();
        }
    }
    mPoiClusters.clear();
    mRaceTypeParams = params;
    mRaceType = raceType;
    // New gates start halfway between the discipline's limits: 6 m and 10 m give 8 m.
    mCreationWidth = (params.MinWidth + params.MaxWidth) / 2.0f;
    Log::Info("generating symbols");
    GenerateStaticSymbols();
    GeneratePoiSymbols();
    // This comes after GeneratePoiSymbols, because it also marks the labels of the anchored start
    // and finish as selected and needs them to exist.
    RefreshCPSymbols();
    mLastMoveResult = EMoveResult::Ok;
    mUndoCpIdx = -1;
    mCameraManager = cameraManager;
    Log::Info("refreshing track renderer");
    co_await RefreshCourse();
}

void TrackEditorTool::Close()
{
    mCameraManager = nullptr;
    mTrackSymbols.clear();
    mStartSymbols.clear();
    mFinishSymbols.clear();
    mPoiSymbols.clear();
    mPoiClusters.clear();
    // With the symbol lists empty this destroys the markers still in the scene; clearing the lists
    // alone would leave the last ones standing.
    PresentMarkers();
    if (mSegmentRenderer != nullptr)
    {
        mSegmentRenderer->Remove();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Course state

TrackDefinition* TrackEditorTool::Definition() const
{
    return mTrackRenderer != nullptr ? mTrackRenderer->GetTrackDefinition() : nullptr;
}

bool TrackEditorTool::IsTrackStarted() const
{
    const TrackDefinition* definition = Definition();
    // The two points are the start and the anchor point behind it, which are added together.
    return definition != nullptr && definition->StartAnchorId >= 0 && definition->ControlPoints().size() >= 2;
}

bool TrackEditorTool::IsTrackFinished() const
{
    const TrackDefinition* definition = Definition();
    // Four points are the least a closed course can have: the start pair and the finish pair.
    return definition != nullptr && definition->EndAnchorId >= 0 && definition->ControlPoints().size() >= 4;
}

int TrackEditorTool::ControlPointCount() const
{
    const TrackDefinition* definition = Definition();
    return definition != nullptr ? static_cast<int>(definition->ControlPoints().size()) : 0;
}

// Gives null for an index outside the course, which lets a caller use it after a wait to find out
// whether a point is still there.
TrackDefinition::ControlPoint* TrackEditorTool::ControlPoint(int idx) const
{
    const TrackDefinition* definition = Definition();
    if (definition == nullptr || idx < 0 || idx >= ControlPointCount())
    {
        return nullptr;
    }
    return definition->ControlPoints()[static_cast<std::size_t>(idx)].get();
}

const TrackEditorTool::Symbol* TrackEditorTool::TrackSymbol(int idx) const
{
    // The argument counts control points: 5 gives symbol 3, while 0 and 1 give null. So do the two
    // finish points, for which RefreshCPSymbols makes no symbols.
    const int symbol = idx - 2;
    if (symbol < 0 || symbol >= static_cast<int>(mTrackSymbols.size()))
    {
        return nullptr;
    }
    return &mTrackSymbols[static_cast<std::size_t>(symbol)];
}

Vector2 TrackEditorTool::Cp2d(int idx) const
{
    const TrackDefinition::ControlPoint* cp = ControlPoint(idx);
    // A missing point reads as a default position and not as an error, so a caller that measures a
    // distance has to pass an index on the course.
    return cp != nullptr ? cp->Position2d() : Vector2();
}

float TrackEditorTool::SymbolScale() const
{
    return mRaceType == TrackRaceType::Slalom ? SYMBOL_SCALE_SLALOM : SYMBOL_SCALE_SPEED;
}

// ---------------------------------------------------------------------------------------------------------------
// Symbols and labels

void TrackEditorTool::PlaceSymbol(Symbol& symbol, const TrackDefinition::ControlPoint& cp) const
{
    symbol.Position = cp.Position + Vector3(0.0f, 1.0f, 0.0f);
    // A zero normal would leave the rotation without a direction, so straight up stands in for it.
    symbol.Rotation = FlatOn(cp.Normal.SqrMagnitude() > 0.0f ? cp.Normal : Vector3::Up());
}

void TrackEditorTool::RefreshCPSymbols()
{
    const TrackDefinition* definition = Definition();
    if (definition == nullptr)
    {
        mTrackSymbols.clear();
        return;
    }
    const int n = ControlPointCount();
    const bool finished = definition->EndAnchorId >= 0;
    // The start pair has no symbols, nor has the finish pair once it is there. Seven points give 3
    // symbols with a finish (points 2 to 4) and 5 without one (points 2 to 6); the max covers a
    // course that has no gates yet.
    const int count = std::max(0, finished ? n - 4 : n - 2);
    mTrackSymbols.resize(static_cast<std::size_t>(count));
    for (int i = 2; i - 2 < count; ++i)
    {
        Symbol& symbol = mTrackSymbols[static_cast<std::size_t>(i - 2)];
        PlaceSymbol(symbol, *ControlPoint(i));
        symbol.Scale = SymbolScale();
        // Every symbol goes back to the plain look, the selected one included, so a caller that
        // wants a selection has to make it after this call.
        symbol.Color = COLOR_DESELECTED;
        symbol.State = STATE_DESELECTED;
    }
    for (PoiSymbol& label : mPoiSymbols)
    {
        // A start and a finish may carry the same id, so the label's type is compared as well.
        if ((label.PoiType == SelectionType::StartArea && definition->StartAnchorId >= 0 &&
             label.Id == definition->StartAnchorId) ||
            (label.PoiType == SelectionType::FinishArea && definition->EndAnchorId >= 0 &&
             label.Id == definition->EndAnchorId))
        {
            label.Selected = true;
        }
    }
}

void TrackEditorTool::GenerateStaticSymbols()
{
    mStartSymbols.clear();
    mFinishSymbols.clear();
    if (mTerrainManager == nullptr)
    {
        return;
    }
    const auto& starts = mTerrainManager->StartPositions();
    const auto& finishes = mTerrainManager->FinishAreas();
    Log::Info("static symbols: got " + std::to_string(starts.size()) + " Start Areas and " +
              std::to_string(finishes.size()) + " Finish Areas");
    // These symbols float 10 m above their location and get no rotation here, because UpdateLabels
    // turns them to the camera.
    const auto add = [&](std::vector<Symbol>& into, const engine::Component* location)
    {
        Symbol symbol;
        symbol.Position = location->GetTransform()->GetPosition() + Vector3(0.0f, 10.0f, 0.0f);
        symbol.Scale = SymbolScale();
        into.push_back(symbol);
    };
    for (const StartPosition* start : starts)
    {
        if (start != nullptr)
        {
            add(mStartSymbols, start);
        }
    }
    for (const FinishPosition* finish : finishes)
    {
        if (finish != nullptr)
        {
            add(mFinishSymbols, finish);
        }
    }
}

void TrackEditorTool::GeneratePoiSymbols()
{
    mPoiSymbols.clear();
    if (mTerrainManager == nullptr)
    {
        return;
    }
    Log::Info("poi symbols: got " + std::to_string(mTerrainManager->StartPositions().size()) + " Start Areas and " +
              std::to_string(mTerrainManager->FinishAreas().size()) + " Finish Areas");
    const auto label = [&](SelectionType type, std::int32_t id, const std::string& name, const engine::Component* at)
    {
        PoiSymbol poi;
        poi.PoiType = type;
        poi.Id = id;
        poi.Name = name;
        poi.Position = at->GetTransform()->GetPosition();
        return poi;
    };
    for (const StartPosition* start : mTerrainManager->StartPositions())
    {
        if (start == nullptr)
        {
            continue;
        }
        PoiSymbol poi = label(SelectionType::StartArea, start->Id, start->Name, start);
        // A start that is not open to the edited discipline still gets its label, but in grey.
        const bool allowed = (mRaceType == TrackRaceType::Downhill && start->Downhill) ||
                             (mRaceType == TrackRaceType::SuperG && start->SuperG) ||
                             (mRaceType == TrackRaceType::Slalom && start->Slalom);
        poi.TextColor = allowed ? engine::Color(1.0f, 1.0f, 1.0f, 1.0f) : engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
        poi.ShowsDownhill = start->Downhill;
        poi.ShowsSuperG = start->SuperG;
        poi.ShowsSlalom = start->Slalom;
        mPoiSymbols.push_back(poi);
    }
    for (const FinishPosition* finish : mTerrainManager->FinishAreas())
    {
        if (finish != nullptr)
        {
            mPoiSymbols.push_back(label(SelectionType::FinishArea, finish->Id, finish->Name, finish));
        }
    }
    for (const PoiPosition* poi : mTerrainManager->PoiPositions())
    {
        if (poi != nullptr)
        {
            mPoiSymbols.push_back(label(SelectionType::Other, poi->Id, poi->Name, poi));
        }
    }
    // The clusters hold indices into mPoiSymbols, so they are built once the list is complete.
    // Adding, removing or reordering labels afterwards would make those indices point at the wrong
    // ones.
    SetupPoiClusters();
}

// Groups labels that stand close together, so that their heights can be spread. The first free
// label becomes the seed and takes later labels within POI_CLUSTER_DISTANCE of itself, not of the
// other members. With A, B and C in a row, where B is near both but A is far from C, A takes B and
// leaves C out.
void TrackEditorTool::SetupPoiClusters()
{
    mPoiClusters.clear();
    for (std::size_t i = 0; i < mPoiSymbols.size(); ++i)
    {
        if (mPoiSymbols[i].Cluster >= 0)
        {
            continue;
        }
        for (std::size_t j = i + 1; j < mPoiSymbols.size(); ++j)
        {
            if (mPoiSymbols[j].Cluster >= 0 ||
                Vector3::Distance(mPoiSymbols[i].Position, mPoiSymbols[j].Position) >= POI_CLUSTER_DISTANCE)
            {
                continue;
            }
            // The cluster is made only when a second member turns up, so a label that stands alone
            // belongs to none and keeps its own height.
            if (mPoiSymbols[i].Cluster < 0)
            {
                mPoiSymbols[i].Cluster = static_cast<int>(mPoiClusters.size());
                mPoiClusters.push_back({{static_cast<int>(i)}});
            }
            mPoiSymbols[j].Cluster = mPoiSymbols[i].Cluster;
            // No other cluster is opened while this seed is being filled, so the last one in the
            // list is the seed's own.
            mPoiClusters.back().PoiSymbols.push_back(static_cast<int>(j));
        }
    }
}

// Brings the labels of one type, and any selected label, to full strength and dims the rest. The
// type is remembered, because UpdateLabels repeats the same choice with the camera fade on top and
// SelectLocator picks only labels of that type.
void TrackEditorTool::DisplayLocations(SelectionType locationSelection)
{
    for (PoiSymbol& label : mPoiSymbols)
    {
        label.Alpha = label.PoiType == locationSelection || label.Selected ? 1.0f : 0.3f;
        if (label.Selected)
        {
            label.TextColor = COLOR_SELECTED;
        }
    }
    mLocationType = locationSelection;
}

void TrackEditorTool::SortPoisByDistance(const Vector3& cameraPosition)
{
    for (PoiCluster& cluster : mPoiClusters)
    {
        std::vector<int>& members = cluster.PoiSymbols;
        for (int member : members)
        {
            PoiSymbol& label = mPoiSymbols[static_cast<std::size_t>(member)];
            label.Distance = Vector3::Distance(label.Position, cameraPosition);
        }
        // Only the member indices are sorted, nearest label first. mPoiSymbols itself must keep
        // its order, since each scene element is matched to its label by position in the list.
        for (std::size_t i = 0; i + 1 < members.size(); ++i)
        {
            for (std::size_t j = i + 1; j < members.size(); ++j)
            {
                if (mPoiSymbols[static_cast<std::size_t>(members[i])].Distance >
                    mPoiSymbols[static_cast<std::size_t>(members[j])].Distance)
                {
                    std::swap(members[i], members[j]);
                }
            }
        }
        const float n = static_cast<float>(members.size());
        for (std::size_t k = 0; k < members.size(); ++k)
        {
            // With three members, k - n / 2 is -1.5, -0.5 and 0.5, so the labels sit 22.5 and 7.5
            // below and 7.5 above the default height. The nearest is the lowest, which lets the
            // ones behind show above it.
            mPoiSymbols[static_cast<std::size_t>(members[k])].Height =
                POI_DEFAULT_HEIGHT + 15.0f * (static_cast<float>(k) - n / 2.0f);
        }
    }
}

void TrackEditorTool::UpdateLabels(float zoomValue, const Vector3& cameraPosition, const Quaternion& cameraRotation,
                                   float unscaledDeltaTime)
{
    // A zoom value of 0.6 lies halfway between 0.2 and 1, so the scale is 3.5.
    const float scale = engine::Mathf::Lerp(2.0f, 5.0f, engine::Mathf::InverseLerp(0.2f, 1.0f, zoomValue));
    // The labels lose strength as the zoom value falls from 0.17 to 0.1, down to a tenth.
    const float fade = engine::Mathf::Lerp(0.1f, 1.0f, engine::Mathf::InverseLerp(0.1f, 0.17f, zoomValue));
    Vector3 forward = cameraRotation * Vector3::Forward();
    // Labels turn only about the vertical, so they stay upright when the camera tilts. A camera
    // that looks straight down has no horizontal direction left, and the identity rotation is used
    // then.
    forward.y = 0.0f;
    const Quaternion upright =
        forward.SqrMagnitude() > 1e-8f ? Quaternion::LookRotation(forward, Vector3::Up()) : Quaternion::Identity();
    if (!mPoiSymbols.empty())
    {
        // This sets the target heights that the loop below moves the labels towards, so it has to
        // run first.
        SortPoisByDistance(cameraPosition);
    }
    for (PoiSymbol& label : mPoiSymbols)
    {
        label.Rotation = upright;
        label.Scale = scale;
        label.Alpha = fade * (label.PoiType == mLocationType || label.Selected ? 1.0f : 0.3f);
        // The label covers a share of the remaining way per frame, a tenth at 0.02 s, and so slows
        // down as it arrives. It does not jump when the camera changes the order within a cluster.
        // Unscaled time keeps it moving when the time scale is 0.
        label.CurrentHeight = engine::Mathf::Lerp(label.CurrentHeight, label.Height, unscaledDeltaTime * 5.0f);
    }
    for (Symbol& symbol : mStartSymbols)
    {
        symbol.Rotation = cameraRotation;
    }
    for (Symbol& symbol : mFinishSymbols)
    {
        symbol.Rotation = cameraRotation;
    }
}

void TrackEditorTool::Update()
{
    // The camera manager is used here with no null check of its own, so Initialized() must be
    // false whenever it is missing, as it is after Close.
    if (!Initialized() || mCameraManager->GetCamera() == nullptr)
    {
        return;
    }
    const engine::Transform* camera = mCameraManager->GetCamera()->GetTransform();
    UpdateLabels(mCameraManager->ZoomValue(), camera->GetPosition(), camera->GetRotation(),
                 engine::Time::Current().UnscaledDeltaTime());
    PresentMarkers();
}

namespace
{
/// Makes instances of `original` under `parent` or destroys them from the end until there are `count`; existing
/// instances are reused. Without a template every instance goes.
template <class E> void FitElements(std::vector<E*>& elements, std::size_t count, const E* original,
                                    engine::Transform* parent)
{
    if (original == nullptr)
    {
        count = 0;
    }
    while (elements.size() > count)
    {
        // An instance that is already waiting for its destruction is only dropped from the list,
        // so that it is not destroyed twice.
        if (E* last = elements.back(); last != nullptr && !last->GetGameObject()->IsPendingDestroy())
        {
            engine::Destroy(last->GetGameObject());
        }
        elements.pop_back();
    }
    while (elements.size() < count)
    {
        E* made = engine::Instantiate(*original, parent);
        if (made == nullptr)
        {
            Log::Error("a track editor marker could not be made from its template");
            return;
        }
        // The copy is switched on whatever the state of its template.
        made->GetGameObject()->SetActive(true);
        elements.push_back(made);
    }
}

void Draw(SymbolElement& element, const TrackEditorTool::Symbol& symbol)
{
    element.SetPosition(symbol.Position);
    element.SetRotation(symbol.Rotation);
    element.SetScale(symbol.Scale);
    element.SetColor(symbol.Color);
    element.SetState(symbol.State);
}

void DrawAll(std::vector<SymbolElement*>& elements, const std::vector<TrackEditorTool::Symbol>& symbols,
             const SymbolElement* original, engine::Transform* parent)
{
    FitElements(elements, symbols.size(), original, parent);
    // The loop runs over the elements and not the symbols. There can be fewer of them, when no
    // template is set or a copy could not be made, but not more, since FitElements destroys the
    // surplus.
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        Draw(*elements[i], symbols[i]);
    }
}
} // namespace

// Element i shows entry i of its list, and each call writes all its properties again. An element
// therefore needs no tie to the symbol it showed before, and SelectLocator can go from an element
// back to its label by index.
void TrackEditorTool::PresentMarkers()
{
    engine::Transform* own = GetTransform();
    DrawAll(mTrackElements, mTrackSymbols, SymbolControlPoint, own);
    DrawAll(mStartElements, mStartSymbols, SymbolStart, own);
    DrawAll(mFinishElements, mFinishSymbols, SymbolFinish, own);
    FitElements(mPoiElements, mPoiSymbols.size(), SymbolPoi, PoiRoot != nullptr ? PoiRoot : own);
    for (std::size_t i = 0; i < mPoiElements.size(); ++i)
    {
        PoiElement& element = *mPoiElements[i];
        const PoiSymbol& label = mPoiSymbols[i];
        element.SetText(label.Name);
        element.SetColor(engine::Color(0.0f, 0.0f, 0.0f, 1.0f), label.TextColor);
        // Only start labels carry discipline signs. Each pair of arguments tells whether the start
        // allows the discipline and whether it is the one being edited. The signs are switched off
        // on the others because an element can be reused from a start label.
        if (label.PoiType == SelectionType::StartArea)
        {
            element.SetSymbols(label.ShowsDownhill, mRaceType == TrackRaceType::Downhill, label.ShowsSuperG,
                               mRaceType == TrackRaceType::SuperG, label.ShowsSlalom,
                               mRaceType == TrackRaceType::Slalom);
        }
        else
        {
            element.SetSymbolsOff();
        }
        element.SetAlpha(label.Alpha);
        element.SetPosition(label.Position);
        element.SetRotation(label.Rotation);
        element.SetScale(label.Scale);
        element.SetHeight(label.CurrentHeight);
    }
}

void TrackEditorTool::RemapReferences(const engine::CloneContext& context)
{
    // The template references of a copied tool are taken through the clone context. The element
    // lists are emptied instead, since two tools that shared elements would both move and destroy
    // them.
    context.Remap(SymbolControlPoint);
    context.Remap(SymbolStart);
    context.Remap(SymbolFinish);
    context.Remap(SymbolPoi);
    context.Remap(PoiRoot);
    // A copy draws its own markers.
    mTrackElements.clear();
    mStartElements.clear();
    mFinishElements.clear();
    mPoiElements.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Overlay and segments

void TrackEditorTool::SetFocus(const Vector2& position, float inner, float outer)
{
    if (mSegmentRenderer != nullptr)
    {
        mSegmentRenderer->SetFocus(position, inner, outer);
    }
}

void TrackEditorTool::ClearFocus()
{
    // Zero radii leave the focus ring without any extent, which is how it is hidden.
    SetFocus(Vector2(), 0.0f, 0.0f);
}

std::int32_t TrackEditorTool::SegmentIdAt(const Vector2& point, std::int32_t hint) const
{
    return mSegmentManager != nullptr ? mSegmentManager->GetSegmentId(point, hint) : -1;
}

SlopeSegment* TrackEditorTool::SegmentAt(const Vector2& point, std::int32_t hint) const
{
    const std::int32_t id = SegmentIdAt(point, hint);
    // An id of 0 or more can only come from an existing segment manager, so the pointer needs no
    // second check here.
    return id >= 0 ? mSegmentManager->GetSegment(id) : nullptr;
}

bool TrackEditorTool::Buildable(const SlopeSegment* segment)
{
    return segment != nullptr && segment->IsActive();
}

void TrackEditorTool::UpdateSegmentRenderer()
{
    if (mSegmentManager == nullptr)
    {
        return;
    }
    // The search comes before the recolouring, or the overlay would show which segments were
    // buildable before the last edit.
    mSegmentManager->FindBuildableSegments();
    if (mSegmentRenderer != nullptr)
    {
        mSegmentRenderer->UpdateSegmentColors(mSegmentManager->GetSegments());
    }
}

// Moves a point onto nearby buildable ground. With a buildable last segment, only that one and the
// segments attached to it are tried; with an id of -1, or a segment that may no longer be built
// on, all of them are. If nothing is buildable the result is a default point, so the caller has to
// check where it lies.
Vector2 TrackEditorTool::GetClosestPointInNearbySegments(std::int32_t lastSegmentId, const Vector2& point)
{
    SlopeSegment* segment = lastSegmentId >= 0 && mSegmentManager != nullptr ? mSegmentManager->GetSegment(lastSegmentId)
                                                                             : nullptr;
    if (!Buildable(segment))
    {
        Log::Info("invalid segment");
        Vector2 best;
        // A negative value means that nothing has been found yet; a squared distance cannot be
        // negative.
        float bestDistance = -1.0f;
        if (mSegmentManager != nullptr)
        {
            for (SlopeSegment* candidate : mSegmentManager->GetSegments())
            {
                if (!Buildable(candidate))
                {
                    continue;
                }
                const Vector2 closest = PolyArea::ClosestPointInPoly(candidate->Points, point, 1.0f);
                const float distance = (closest - point).SqrMagnitude();
                if (bestDistance < 0.0f || distance < bestDistance)
                {
                    bestDistance = distance;
                    best = closest;
                }
            }
        }
        return best;
    }
    Vector2 best = PolyArea::ClosestPointInPoly(segment->Points, point, 1.0f);
    float bestDistance = (best - point).SqrMagnitude();
    for (const SlopeSegment::AttachedSegmentData& attached : segment->AttachedSegments)
    {
        if (!Buildable(attached.Segment))
        {
            continue;
        }
        const Vector2 closest = PolyArea::ClosestPointInPoly(attached.Segment->Points, point, 1.0f);
        const float distance = (closest - point).SqrMagnitude();
        // An attached segment wins only when it is strictly nearer, so on a shared border the
        // point stays with its own segment.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = closest;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------------------------
// Selection

void TrackEditorTool::SelectControlPoint(int idx)
{
    if (!Initialized())
    {
        return;
    }
    // This runs before the selection fields change, because it finds the old symbol through them.
    DeselectLastSelection();
    mSelectionType = SelectionType::ControlPoint;
    mLastMoveResult = EMoveResult::Ok;
    // Covers the two start points, which cannot be selected, and the -1 passed on when no point
    // was created. Both end with nothing selected.
    if (idx < 2)
    {
        mSelectedIdx = -1;
        mSelectionType = SelectionType::None;
        return;
    }
    if (mTrackSymbols.empty())
    {
        Log::Error("mTrackSymbols is empty");
        return;
    }
    // From here on the selection counts symbols: control point 5 is stored as 3.
    mSelectedIdx = idx - 2;
    if (mSelectedIdx >= static_cast<int>(mTrackSymbols.size()))
    {
        Log::Error("trying to select cp " + std::to_string(idx - 2) + " but mTrackSymbols only has " +
                   std::to_string(mTrackSymbols.size()) + " entries");
        mSelectedIdx = -1;
        return;
    }
    Symbol& symbol = mTrackSymbols[static_cast<std::size_t>(mSelectedIdx)];
    symbol.Color = COLOR_SELECTED;
    symbol.State = STATE_SELECTED;
    // The ring shows where a neighbouring gate may stand, between the smallest and the greatest
    // distance from this one.
    SetFocus(Flat(symbol.Position), MinGateDist(idx), MaxGateDist());
}

// Finds the control point nearest to a ground position and selects it unless dontDeselect is set.
// Returns the control point's index, or -1 when none is in reach.
int TrackEditorTool::SelectControlPoint(const Vector3& worldCoordinate, bool dontDeselect, float distLimit)
{
    const TrackDefinition* definition = Definition();
    if (!Initialized() || definition == nullptr || definition->ControlPoints().empty())
    {
        return -1;
    }
    if (distLimit <= 0.0f)
    {
        distLimit = SymbolScale();
    }
    // A limit of 0 or less has been replaced by the symbol size. The reach is also capped at the
    // default minimum gate distance: with a limit of 10 and a minimum of 6, a gate 7 m away is not
    // found.
    const float radius = std::min(distLimit, mRaceTypeParams.MinGateDistDefault);
    const int n = ControlPointCount();
    // The start pair is left out by beginning at 2, and the finish pair by ending two earlier once
    // the course is finished. An end below 3 means that there is no gate to pick.
    const int end = IsTrackFinished() ? n - 2 : n;
    if (end < 3)
    {
        return -1;
    }
    int found = -1;
    // Starting from the radius makes it an exclusive limit, and of two equally near points the
    // earlier one is kept.
    float best = radius;
    for (int i = 2; i < end; ++i)
    {
        const float distance = Vector2::Distance(Cp2d(i), Flat(worldCoordinate));
        if (distance < best)
        {
            best = distance;
            found = i;
        }
    }
    if (found >= 0 && !dontDeselect)
    {
        SelectControlPoint(found);
    }
    return found;
}

// Gives the selected symbol its plain look back and hides the focus ring. The selection fields
// themselves are left as they are, for the caller to set.
void TrackEditorTool::DeselectLastSelection()
{
    if (!Initialized())
    {
        return;
    }
    // The index is tested against the list because the number of symbols may have changed since
    // the selection was made.
    if (mSelectionType == SelectionType::ControlPoint && mSelectedIdx >= 0 &&
        mSelectedIdx < static_cast<int>(mTrackSymbols.size()))
    {
        Symbol& symbol = mTrackSymbols[static_cast<std::size_t>(mSelectedIdx)];
        symbol.Color = COLOR_DESELECTED;
        symbol.State = STATE_DESELECTED;
    }
    ClearFocus();
}

void TrackEditorTool::SelectStartArea(std::int32_t id)
{
    if (!Initialized())
    {
        return;
    }
    DeselectLastSelection();
    Log::Info("selecting start area, id = " + std::to_string(id));
    mLastMoveResult = EMoveResult::Ok;
    for (PoiSymbol& label : mPoiSymbols)
    {
        if (label.PoiType == SelectionType::StartArea && label.Id == id)
        {
            label.Selected = true;
            SetFocus(Flat(label.Position), mRaceTypeParams.MinGateDistDefault, MaxGateDist());
        }
    }
    // The type on show stays the same; the call is made to give the newly marked label its colour
    // and full strength.
    DisplayLocations(mLocationType);
}

void TrackEditorTool::SelectFinishArea(std::int32_t id)
{
    if (!Initialized())
    {
        return;
    }
    DeselectLastSelection();
    mLastMoveResult = EMoveResult::Ok;
    if (mPoiSymbols.empty())
    {
        Log::Error("selecting finish area " + std::to_string(id) + ", but poi symbol list is empty.");
        return;
    }
    for (PoiSymbol& label : mPoiSymbols)
    {
        if (label.PoiType == SelectionType::FinishArea && label.Id == id)
        {
            label.Selected = true;
            // No gate follows a finish, so there is no distance range to show.
            ClearFocus();
        }
    }
    DisplayLocations(mLocationType);
}

// Picks a finish by segment and not by distance: a point anywhere in the segment that holds a
// finish selects that finish. When two finishes share a segment, the first in the list wins.
// Returns its id, or -1.
std::int32_t TrackEditorTool::SelectFinishArea(const Vector3& worldCoordinate, float /*distLimit*/)
{
    if (!Initialized())
    {
        return -1;
    }
    if (mSegmentManager == nullptr || mTerrainManager == nullptr)
    {
        Log::Error("segment or terrain manager is null");
        return -1;
    }
    const std::int32_t segment = SegmentIdAt(Flat(worldCoordinate));
    if (segment < 0)
    {
        return -1;
    }
    for (const FinishPosition* finish : mTerrainManager->FinishAreas())
    {
        if (finish == nullptr)
        {
            Log::Error("Finish area is null");
            continue;
        }
        const std::int32_t own = SegmentIdAt(Flat(finish->GetTransform()->GetPosition()));
        if (own < 0)
        {
            // A finish outside the segments can never match, so it is logged and the search goes
            // on with the next one.
            Log::Error("finish area " + finish->Name + " outside segments");
        }
        else if (own == segment)
        {
            SelectFinishArea(finish->Id);
            return finish->Id;
        }
    }
    return -1;
}

// Finds a label by casting a ray from the camera towards the picked ground point, since the label
// floats between the two. The collider that is hit leads to its element, and the element's place
// in the list leads to the label and its id.
std::int32_t TrackEditorTool::SelectLocator(const Vector3& worldCoordinate) const
{
    if (!Initialized() || mCameraManager->GetCamera() == nullptr)
    {
        return -1;
    }
    const Vector3 origin = mCameraManager->GetPosition();
    const auto hit = engine::Physics::Raycast(origin, worldCoordinate - origin);
    const engine::Collider* collider = hit ? hit->collider.Get() : nullptr;
    const PoiElement* element = collider != nullptr ? collider->GetComponentInParent<PoiElement>() : nullptr;
    if (element == nullptr)
    {
        return -1;
    }
    // Both sizes are tested because the elements are only brought in line with the labels in
    // PresentMarkers.
    for (std::size_t i = 0; i < mPoiElements.size() && i < mPoiSymbols.size(); ++i)
    {
        if (mPoiElements[i] == element && mPoiSymbols[i].PoiType == mLocationType)
        {
            return mPoiSymbols[i].Id;
        }
    }
    return -1;
}

StartPosition* TrackEditorTool::GetStartAreaAtCoord(const Vector3& worldCoordinate, float /*distLimit*/)
{
    if (!Initialized() || mTerrainManager == nullptr)
    {
        return nullptr;
    }
    // A label under the pointer goes before the segment below it. It is tried only while start
    // labels are on show, because SelectLocator returns an id without its type, and the id of a
    // finish could match a start.
    if (mLocationType == SelectionType::StartArea)
    {
        if (const std::int32_t picked = SelectLocator(worldCoordinate); picked >= 0)
        {
            for (StartPosition* start : mTerrainManager->StartPositions())
            {
                if (start != nullptr && start->Id == picked)
                {
                    return start;
                }
            }
        }
    }
    // Without a label the start is found through the ground, as the first one that lies in the
    // same segment as the point.
    const std::int32_t segment = SegmentIdAt(Flat(worldCoordinate));
    if (segment < 0)
    {
        return nullptr;
    }
    for (StartPosition* start : mTerrainManager->StartPositions())
    {
        if (start != nullptr && SegmentIdAt(Flat(start->GetTransform()->GetPosition())) == segment)
        {
            return start;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Gate-distance rules

float TrackEditorTool::MinGateDist(int cpIdx) const
{
    const TrackDefinition::ControlPoint* cp = ControlPoint(cpIdx);
    // A vertical slalom gate is measured from its centre but reaches half its width along the
    // course, so that half is added: 2 m and a width of 6 m give 5 m. Other gates, and an index
    // outside the course, take the default.
    if (mRaceType == TrackRaceType::Slalom && cp != nullptr && cp->GateType == EGateType::Vertical)
    {
        return mRaceTypeParams.MinGateDistCombination + cp->Width / 2.0f;
    }
    return mRaceTypeParams.MinGateDistDefault;
}

float TrackEditorTool::MaxGateDist() const
{
    // The greatest of the three limits serves for all gates, whatever their type.
    return std::max({mRaceTypeParams.MaxGateDistDefault, mRaceTypeParams.MaxGateDistCombination,
                     mRaceTypeParams.MaxGateDistDelay});
}

bool TrackEditorTool::IsTooClose(int cpIdx, const Vector2& position) const
{
    // A distance exactly at the limit is not too close, and in IsTooFar not too far.
    return Vector2::Distance(Cp2d(cpIdx), position) < MinGateDist(cpIdx);
}

bool TrackEditorTool::IsTooFar(int cpIdx, const Vector2& position) const
{
    return Vector2::Distance(Cp2d(cpIdx), position) > MaxGateDist();
}

// Walks back from the point before cpIdx to the nearest one with poles. Passing the number of
// points starts the walk at the last point. Without any such gate it gives 0, the first point of
// the course.
int TrackEditorTool::GetPrevControlPointIdxWithFlags(int cpIdx) const
{
    for (int i = std::min(cpIdx, ControlPointCount()) - 1; i >= 0; --i)
    {
        if (ControlPoint(i)->GateType != EGateType::Hidden)
        {
            return i;
        }
    }
    return 0;
}

// The counterpart towards the finish. Without a gate ahead it gives the last point, so the end of
// the course takes the place of a gate in the distance checks.
int TrackEditorTool::GetNextControlPointIdxWithFlags(int cpIdx) const
{
    const int n = ControlPointCount();
    for (int i = std::max(cpIdx + 1, 0); i < n; ++i)
    {
        if (ControlPoint(i)->GateType != EGateType::Hidden)
        {
            return i;
        }
    }
    return n - 1;
}

// Once the poles go, the neighbours with poles on either side are next to each other and must meet
// the distance limit by themselves. With a limit of 40 m, neighbours 25 m away on both sides of a
// straight stretch are 50 m apart, so the gate has to stay. The first and the last point are
// refused outright.
bool TrackEditorTool::CanDeactivateGate(int cpIdx) const
{
    if (cpIdx <= 0 || cpIdx >= ControlPointCount() - 1)
    {
        return false;
    }
    return Vector2::Distance(Cp2d(GetPrevControlPointIdxWithFlags(cpIdx)),
                             Cp2d(GetNextControlPointIdxWithFlags(cpIdx))) < MaxGateDist();
}

void TrackEditorTool::SetCreationParams(float width, float ice)
{
    // A width of 12 m with limits of 6 and 10 becomes 10. The values apply to gates created from
    // now on, not to existing ones.
    mCreationWidth = engine::Mathf::Clamp(width, mRaceTypeParams.MinWidth, mRaceTypeParams.MaxWidth);
    mCreationIce = engine::Mathf::Clamp01(ice);
}

void TrackEditorTool::GetCreationParams(float& width, float& ice) const
{
    width = mCreationWidth;
    ice = mCreationIce;
}

// ---------------------------------------------------------------------------------------------------------------
// Edits

Task<void> TrackEditorTool::RefreshCourse()
{
    if (mTrackRenderer == nullptr)
    {
        co_return;
    }
    engine::Result<void> refreshed = co_await mTrackRenderer->Refresh();
    // The failure is logged and not passed on, so the edit that waited for it still updates its
    // symbols and the overlay.
    if (!refreshed)
    {
        Log::Error("could not refresh the edited course: " + refreshed.Error());
    }
}

Task<void> TrackEditorTool::RefreshPoint(TrackDefinition::ControlPoint* cp)
{
    if (mTrackRenderer == nullptr || cp == nullptr)
    {
        co_return;
    }
    engine::Result<void> refreshed = co_await mTrackRenderer->RefreshSinglePoint(cp);
    if (!refreshed)
    {
        Log::Error("could not refresh the moved control point: " + refreshed.Error());
    }
}

Task<int> TrackEditorTool::CreateControlPoint(Vector3 position)
{
    co_return co_await CreateControlPoint(position,
                                          mRaceType == TrackRaceType::Slalom ? EGateType::Inner : EGateType::Both,
                                          false, mCreationWidth, mCreationIce);
}

// A pick close to the existing line inserts a gate into it, and any other pick extends an
// unfinished course at its end. The result is the index of the new point or a CP_RESULT code when
// the pick is refused. On a finished course, a pick away from the line creates nothing and gives
// -1.
Task<int> TrackEditorTool::CreateControlPoint(Vector3 position, EGateType gateType, bool splitTime, float width,
                                              float ice)
{
    TrackDefinition* definition = Definition();
    if (!Initialized() || definition == nullptr)
    {
        co_return CP_RESULT_INVALID_AREA;
    }
    engine::RaycastHit hit = mTrackRenderer->ProjectToGround(position, 20000.0f);
    const Vector2 target = Flat(hit.point);
    const int nearest = mTrackRenderer->GetClosestSampleOnTrackSpline(position);
    // Without samples there is no line to insert into or to extend, and the index below would be
    // negative.
    if (nearest < 0)
    {
        co_return CP_RESULT_INVALID_AREA;
    }
    const auto& samples = mTrackRenderer->SamplePoints();
    const float sampleDistance = Vector2::Distance(samples[static_cast<std::size_t>(nearest)].Position2d(), target);
    const int count = ControlPointCount();
    const int lastSample = definition->GetLast()->SampleIndex;
    if (count >= MAX_CONTROL_POINTS)
    {
        Log::Warning("track has " + std::to_string(count) + " control points");
        co_return CP_RESULT_MAXIMUM_REACHED;
    }
    const float insertRadius = SymbolScale();
    int created = -1;
    // A pick nearest to the last sample counts as an extension even when it is close to it, since
    // no gate follows there to insert before.
    if (nearest < lastSample && sampleDistance <= insertRadius)
    {
        // k is the control point that follows the nearest sample, so the new gate goes between k -
        // 1 and k. With k at 0 there would be no point before it.
        const int k = mTrackRenderer->GetNextCpFromSampleIndex(nearest);
        if (k <= 0)
        {
            co_return CP_RESULT_INVALID_AREA;
        }
        // Each neighbour is tested with its own minimum, because a vertical gate needs more room
        // than others. CP_MIN_DIST is the floor for disciplines with a smaller one.
        if (Vector2::Distance(Cp2d(k), target) < std::max(CP_MIN_DIST, MinGateDist(k)) ||
            Vector2::Distance(Cp2d(k - 1), target) < std::max(CP_MIN_DIST, MinGateDist(k - 1)))
        {
            co_return CP_RESULT_INVALID_AREA;
        }
        const TrackDefinition::ControlPoint& before = *ControlPoint(k - 1);
        const TrackDefinition::ControlPoint& after = *ControlPoint(k);
        // The inserted gate takes the mean of its neighbours, so that the course does not jump in
        // width: 6 m and 10 m give 8 m.
        created = definition->InsertControlPoint(k, hit.point, EGateType::Both, false,
                                                 (before.Width + after.Width) / 2.0f,
                                                 (before.IceStrength + after.IceStrength) / 2.0f);
    }
    else if (!IsTrackFinished())
    {
        // The picked place must be buildable by itself, even when the gate is drawn back to
        // another place further down.
        const SlopeSegment* segment = SegmentAt(target);
        if (segment == nullptr)
        {
            Log::Info("position outside of valid build area");
            co_return CP_RESULT_INVALID_AREA;
        }
        if (!Buildable(segment))
        {
            Log::Info("position in non-buildable segment");
            co_return CP_RESULT_INVALID_AREA;
        }
        // The distance is taken from the last gate with poles, so hidden points after it do not
        // shorten it.
        const int previous = GetPrevControlPointIdxWithFlags(count);
        const Vector2 from = Cp2d(previous);
        const float distance = Vector2::Distance(from, target);
        if (distance < std::max(CP_MIN_DIST, MinGateDist(previous)))
        {
            Log::Info("too close to previous point");
            co_return CP_RESULT_INVALID_AREA;
        }
        if (distance > MaxGateDist())
        {
            Log::Info("distance outside maxGateDist");
            // A pick up to twice the limit away is drawn back along its own direction, and one
            // beyond that is refused. With a limit of 40 m, a pick at 60 m lands at 40 m and a
            // pick at 90 m creates nothing.
            if (distance > 2.0f * MaxGateDist())
            {
                Log::Info("Distance too far outside maxGateDist");
                co_return CP_RESULT_TOO_FAR_FROM_TRACK;
            }
            const Vector2 clamped = from + (target - from).Normalized() * MaxGateDist();
            // The shortened place can lie in another segment than the pick, so the ground is
            // tested once more.
            const SlopeSegment* clampedSegment = SegmentAt(clamped);
            if (clampedSegment == nullptr)
            {
                Log::Info("could not clamp position into a valid area");
                co_return CP_RESULT_INVALID_AREA;
            }
            if (!Buildable(clampedSegment))
            {
                Log::Info("position in non-buildable segment");
                co_return CP_RESULT_INVALID_AREA;
            }
            // The ground there has its own height and normal, so the first hit cannot be used for
            // the new gate.
            hit = mTrackRenderer->ProjectToGround(Vector3::FromXZ(clamped, hit.point.y), 20000.0f);
        }
        created = definition->AddControlPoint(hit.point, hit.normal, gateType, splitTime,
                                              engine::Mathf::Clamp(width, mRaceTypeParams.MinWidth, mRaceTypeParams.MaxWidth),
                                              ice);
    }
    co_await RefreshCourse();
    RefreshCPSymbols();
    UpdateSegmentRenderer();
    // Selecting comes last: RefreshCPSymbols makes the symbol of the new point and sets all of
    // them to the plain look. When nothing was created, the -1 clears the selection.
    SelectControlPoint(created);
    co_return created;
}

StartPosition* TrackEditorTool::FindStart(std::int32_t id) const
{
    if (mTerrainManager == nullptr)
    {
        return nullptr;
    }
    for (StartPosition* start : mTerrainManager->StartPositions())
    {
        if (start != nullptr && start->Id == id)
        {
            return start;
        }
    }
    return nullptr;
}

FinishPosition* TrackEditorTool::FindFinish(std::int32_t id) const
{
    if (mTerrainManager == nullptr)
    {
        return nullptr;
    }
    for (FinishPosition* finish : mTerrainManager->FinishAreas())
    {
        if (finish != nullptr && finish->Id == id)
        {
            return finish;
        }
    }
    return nullptr;
}

Task<void> TrackEditorTool::CreateControlPointAtStartArea(std::int32_t startAreaId)
{
    TrackDefinition* definition = Definition();
    if (!Initialized() || definition == nullptr)
    {
        Log::Error("trying to create start control point, but trackEditorTool is not initialized");
        co_return;
    }
    if (IsTrackStarted())
    {
        Log::Error("trying to create start control points, but track is already connected to a start area");
        co_return;
    }
    const StartPosition* start = FindStart(startAreaId);
    if (start == nullptr)
    {
        co_return;
    }
    const Vector3 position = start->GetTransform()->GetPosition();
    const Vector3 forward = start->GetTransform()->Forward();
    // A course begins with a pair of hidden points, one behind the start and one on it, so that
    // the line reaches the start in the direction it faces.
    definition->AddControlPoint(position - forward * ANCHOR_OFFSET, Vector3::Up(), EGateType::Hidden, false,
                                mRaceTypeParams.MinWidth, 0.0f);
    definition->AddControlPoint(position, Vector3::Up(), EGateType::Hidden, false, mRaceTypeParams.MinWidth, 0.0f);
    // RefreshCPSymbols below finds the start's label through this id, so it has to be set before
    // that call.
    definition->StartAnchorId = startAreaId;
    SetFocus(Flat(position), mRaceTypeParams.MinGateDistDefault, MaxGateDist());
    co_await RefreshCourse();
    RefreshCPSymbols();
    UpdateSegmentRenderer();
}

Task<int> TrackEditorTool::CreateControlPointAtFinishArea(std::int32_t finishAreaId)
{
    TrackDefinition* definition = Definition();
    if (!Initialized() || definition == nullptr)
    {
        Log::Error("trying to create finish control point, but trackEditorTool is not initialized");
        co_return CP_RESULT_INVALID_AREA;
    }
    if (IsTrackFinished())
    {
        Log::Error("trying to create finish control points, but track is already connected to a finish area");
        co_return CP_RESULT_INVALID_AREA;
    }
    const FinishPosition* finish = FindFinish(finishAreaId);
    if (finish == nullptr || definition->ControlPoints().empty())
    {
        co_return CP_RESULT_INVALID_AREA;
    }
    const Vector3 position = finish->GetTransform()->GetPosition();
    const Vector3 forward = finish->GetTransform()->Forward();
    const int previous = GetPrevControlPointIdxWithFlags(ControlPointCount());
    // A finish has a fixed place, so unlike a gate it cannot be drawn nearer. The course has to be
    // brought closer first.
    if (Vector2::Distance(Cp2d(previous), Flat(position)) > MaxGateDist())
    {
        Log::Info("finish area point too far from previous point");
        co_return CP_RESULT_TOO_FAR_FROM_TRACK;
    }
    // The finish pair is FINISH_WIDTH wide within the discipline's widths: the game server refuses a course with a
    // point outside them (super-G and slalom allow at most 10 and 6 m).
    const float width = mRaceTypeParams.MaxWidth > 0.0f
                            ? std::clamp(FINISH_WIDTH, mRaceTypeParams.MinWidth, mRaceTypeParams.MaxWidth)
                            : FINISH_WIDTH;
    // The order mirrors the start pair: the finish itself, then a point beyond it that leads the
    // line straight on. Only the finish carries a split time.
    definition->AddControlPoint(position, Vector3::Up(), EGateType::Hidden, true, width, 0.0f);
    definition->AddControlPoint(position + forward * ANCHOR_OFFSET, Vector3::Up(), EGateType::Hidden, false, width,
                                0.0f);
    // From now on RefreshCPSymbols counts four points without symbols instead of two. Set without
    // the two points above, it would hide the last two gates.
    definition->EndAnchorId = finishAreaId;
    co_await RefreshCourse();
    RefreshCPSymbols();
    UpdateSegmentRenderer();
    co_return CP_RESULT_TRACK_FINISHED;
}

// Finds a place close to the request that keeps the gate distances and lies on buildable ground.
// It takes a base point, lists the control points in conflict, moves the point onto a circle
// around one of them or to a crossing of two circles, and then tests the ground. Where the tests
// fail it falls back to Q, the position before the move, so that a dragged gate stops instead of
// breaking a rule.
Vector2 TrackEditorTool::FindValidPositionV2(const Vector2& requestedPos, const Vector2& previousPos, int cpIdx)
{
    const Vector2& P = requestedPos;
    const Vector2& Q = previousPos;
    const float minDist = MinGateDist(cpIdx);
    const float maxDist = MaxGateDist();
    const int a = GetPrevControlPointIdxWithFlags(cpIdx);
    const int b = GetNextControlPointIdxWithFlags(cpIdx);

    // Base point: the request while the point stands on buildable ground, else the nearest buildable point.
    const std::int32_t segmentQ = SegmentIdAt(Q);
    const bool onBuildable = segmentQ >= 0 && Buildable(mSegmentManager->GetSegment(segmentQ));
    const Vector2 B = onBuildable ? P : GetClosestPointInNearbySegments(-1, Q);

    // Control points the request conflicts with.
    std::vector<int> conflicts;
    for (int k = a; k <= b; ++k)
    {
        if (k == cpIdx)
        {
            continue;
        }
        const float d = Vector2::Distance(P, Cp2d(k));
        // No point from a to b may be too near, but only a and b, the neighbours with poles, can
        // be too far. With limits of 10 and 40 m, a hidden point 45 m away is no conflict, while a
        // neighbouring gate at 45 m is.
        if (((k == a || k == b) && d > maxDist) || d < minDist)
        {
            conflicts.push_back(k);
        }
    }

    Vector2 R;
    if (conflicts.empty())
    {
        R = B;
    }
    else if (conflicts.size() > 2)
    {
        // Two circles can settle two conflicts at most, so with more of them the point does not
        // move.
        R = Q;
    }
    else
    {
        // When the two are this far apart, settling the far one settles the near one too. With
        // limits of 10 and 40 m and centres 55 m apart, a request on the line between them, 8 m
        // from the first, is 47 m from the second. Pulled to 40 m from the second, it is 15 m from
        // the first, which is enough.
        if (conflicts.size() == 2 && Vector2::Distance(Cp2d(conflicts[0]), Cp2d(conflicts[1])) > maxDist + minDist)
        {
            if (IsTooClose(conflicts[0], P) && IsTooFar(conflicts[1], B))
            {
                conflicts.erase(conflicts.begin());
            }
            else if (IsTooClose(conflicts[1], P) && IsTooFar(conflicts[0], B))
            {
                conflicts.erase(conflicts.begin() + 1);
            }
        }
        Vector2 working = B;
        if (conflicts.size() == 1)
        {
            const int only = conflicts[0];
            // The point goes just inside the limit, to 10.001 or 39.999 m for limits of 10 and 40,
            // so that rounding does not make it fail the tests below.
            const float r = IsTooClose(only, B) ? minDist + 0.001f : maxDist - 0.001f;
            const Vector2 centre = Cp2d(only);
            working = centre + (B - centre).Normalized() * r;
            // Keeping the distance to one point can take the gate too far from a or b. The other
            // end then becomes the second conflict, and the crossing of two circles below takes
            // over.
            if (IsTooFar(a, working) || IsTooFar(b, working))
            {
                conflicts.push_back(only == a ? b : a);
            }
        }
        if (conflicts.size() == 2)
        {
            // One radius, chosen by the first conflict, serves for both circles. Their crossings
            // therefore lie on the perpendicular through the midpoint of the two centres.
            const float rho = IsTooClose(conflicts[0], working) ? minDist : maxDist;
            const Vector2 c0 = Cp2d(conflicts[0]);
            const Vector2 c1 = Cp2d(conflicts[1]);
            const float D = Vector2::Distance(c0, c1);
            const Vector2 n = (c1 - c0).Normalized();
            const Vector2 m(n.y, -n.x);
            // With rho = 40 and D = 48, half the distance is 24 and h is sqrt(1600 - 576) = 32, so
            // the crossings lie 32 m to either side of the midpoint.
            const Vector2 mid = c0 + n * (D / 2.0f);
            // Circles that do not meet give no real crossing: the final checks then fall back.
            const float h = std::sqrt(std::max(0.0f, rho * rho - (D / 2.0f) * (D / 2.0f)));
            const Vector2 x1 = mid + m * h;
            const Vector2 x2 = mid - m * h;
            // The nearer crossing keeps the gate on the side of the line where it was asked for.
            R = Vector2::Distance(working, x1) < Vector2::Distance(working, x2) ? x1 : x2;
            // The circles do not meet. With rho = 20 and D = 48, h is held at 0 and the midpoint
            // is 24 m from both centres, on neither circle.
            if (rho < D / 2.0f)
            {
                R = Q;
            }
        }
        else
        {
            R = working;
        }
    }

    // Final checks against the ground and the gate distances.
    const std::int32_t segmentR = SegmentIdAt(R, segmentQ);
    const bool inside = segmentR >= 0 && Buildable(mSegmentManager->GetSegment(segmentR));
    // With no conflict and buildable ground nothing below would change the point.
    if (inside && conflicts.empty())
    {
        return R;
    }
    if (!inside)
    {
        // Starting from the segment of Q, while that one is buildable, limits the search to it and
        // its attached segments, so the gate cannot jump to a distant slope.
        R = GetClosestPointInNearbySegments(segmentQ, R);
    }
    for (int k : conflicts)
    {
        // The step onto buildable ground can break a distance that had just been put right, so the
        // conflicts are measured again at the final place.
        if (IsTooClose(k, R) || IsTooFar(k, R))
        {
            R = Q;
        }
    }
    // When no segment is buildable the closest point is only a default value, which can lie
    // outside all of them.
    if (SegmentIdAt(R, segmentQ) < 0)
    {
        R = Q;
    }
    return R;
}

// One step of dragging a gate. The gate goes to a valid place, but the result judges the request
// itself: pulling the pointer onto a neighbour asks for deletion, even though the gate stops short
// of it.
Task<TrackEditorTool::EMoveResult> TrackEditorTool::MoveSelection(int idx, Vector3 position)
{
    TrackDefinition::ControlPoint* cp = ControlPoint(idx);
    if (!Initialized() || cp == nullptr || mSegmentManager == nullptr)
    {
        co_return EMoveResult::Ok;
    }
    const Vector2 P = Flat(position);
    const Vector2 V = FindValidPositionV2(P, cp->Position2d(), idx);
    const int n = ControlPointCount();
    EMoveResult result = EMoveResult::Ok;
    const float minDist = MinGateDist(idx);
    // The direct neighbours on the course count here, hidden ones included.
    if ((idx > 0 && Vector2::Distance(Cp2d(idx - 1), P) < minDist) ||
        (idx < n - 1 && Vector2::Distance(Cp2d(idx + 1), P) < minDist))
    {
        result = EMoveResult::Delete;
    }
    // Deletion is not offered when the gates on both sides would be left too far apart, nor for
    // the only gate after the start pair, which is index 2 of 3 points.
    if (result == EMoveResult::Delete &&
        ((idx >= 1 && idx < n - 1 &&
          Vector2::Distance(Cp2d(GetPrevControlPointIdxWithFlags(idx)), Cp2d(GetNextControlPointIdxWithFlags(idx))) >
              MaxGateDist()) ||
         (idx == 2 && n == 3)))
    {
        result = EMoveResult::Ok;
    }
    mLastMoveResult = result;
    if (idx - 2 >= 0 && idx - 2 < static_cast<int>(mTrackSymbols.size()))
    {
        Symbol& symbol = mTrackSymbols[static_cast<std::size_t>(idx - 2)];
        symbol.Color = result == EMoveResult::Delete ? COLOR_DELETE : COLOR_SELECTED;
        symbol.State = result == EMoveResult::Delete ? STATE_DELETE : STATE_SELECTED;
    }
    // V has only two coordinates, with the world z in its y. The height stays the old one until
    // the refresh.
    cp->Position = Vector3(V.x, cp->Position.y, V.y);
    SetFocus(V, minDist, MaxGateDist());
    co_await RefreshPoint(cp);
    // The point may have been deleted by a later edit while the refresh ran.
    if (ControlPoint(idx) == cp && idx - 2 >= 0 && idx - 2 < static_cast<int>(mTrackSymbols.size()))
    {
        // The symbol is placed after the refresh, so that it takes over the height and normal the
        // point has then.
        PlaceSymbol(mTrackSymbols[static_cast<std::size_t>(idx - 2)], *cp);
    }
    // The member is returned and not the local result, because another move may have written a
    // newer one during the wait.
    co_return mLastMoveResult;
}

void TrackEditorTool::SaveControlPointUndoPos(int cpIdx)
{
    const TrackDefinition::ControlPoint* cp = ControlPoint(cpIdx);
    if (Initialized() && cp != nullptr)
    {
        // There is room for one position: saving another point replaces it, while an index outside
        // the course leaves the earlier save in place.
        mUndoCpIdx = cpIdx;
        mUndoCpCoord = cp->Position;
    }
}

Task<void> TrackEditorTool::UndoControlPointMove(int cpIdx)
{
    if (!Initialized())
    {
        co_return;
    }
    TrackDefinition::ControlPoint* cp = ControlPoint(cpIdx);
    // Only the point saved last can be put back. A request for any other index discards the saved
    // position as well.
    if (cpIdx < 0 || cpIdx != mUndoCpIdx || cp == nullptr)
    {
        mUndoCpIdx = -1;
        co_return;
    }
    cp->Position = mUndoCpCoord;
    co_await RefreshPoint(cp);
    UpdateSegmentRenderer();
    SetFocus(Flat(mUndoCpCoord), MinGateDist(cpIdx), MaxGateDist());
    // Another edit during the wait may have removed the point or moved it to another index, and
    // then the pointer must not be followed.
    if (ControlPoint(cpIdx) == cp)
    {
        co_await RefreshPoint(cp);
        if (cpIdx - 2 >= 0 && cpIdx - 2 < static_cast<int>(mTrackSymbols.size()))
        {
            PlaceSymbol(mTrackSymbols[static_cast<std::size_t>(cpIdx - 2)], *cp);
        }
    }
    // One save serves one undo: a second call fails the index test above, as -1 matches no point.
    mUndoCpIdx = -1;
}

void TrackEditorTool::DeleteControlPoint(int idx)
{
    TrackDefinition* definition = Definition();
    if (!Initialized() || definition == nullptr)
    {
        return;
    }
    definition->DeleteControlPoint(idx);
    // The symbols still have their old number here, so the selected one can be found by its index.
    // RefreshCPSymbols then fits the list to the shorter course.
    DeselectLastSelection();
    RefreshCPSymbols();
    UpdateSegmentRenderer();
}

} // namespace korveld
