/*
 * Builds and drives one drawn part per slope segment, through static helpers that work on a
 * caller's part list and instance methods that apply them to this component's own list.
 * CreateParts fills the list with handles, recolouring walks it, and RemoveParts takes the parts
 * down and empties it. A part destroyed elsewhere reads as null through its handle and is passed
 * over. Creation appends without clearing, so a second Init with no Remove in between would leave
 * two parts per segment.
 */
#include "game/editor/SegmentRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/editor/SegmentPartRenderer.h"
#include "game/world/area/SlopeSegment.h"

namespace korveld
{

void SegmentRenderer::CreateParts(const std::vector<SlopeSegment*>& segments, engine::GameObject& parent,
                                  const ISegmentRenderer& source,
                                  std::vector<engine::Handle<SegmentPartRenderer>>& parts)
{
    for (SlopeSegment* segment : segments)
    {
        if (segment == nullptr)
        {
            continue;
        }
        // Null segments and segments with 0 or 1 points add no entry, so a part's index in the
        // list can be lower than its segment's index.
        if (segment->Points.size() < 2)
        {
            engine::Log::Warning("segment " + segment->GetGameObject()->GetName() + " has no points");
            continue;
        }
        engine::GameObject* object = parent.CreateChild(segment->Description);
        // The part meshes are in world coordinates: the part's object stays at the world origin.
        object->GetTransform()->SetPositionAndRotation(engine::Vector3::Zero(), engine::Quaternion::Identity());
        object->GetTransform()->SetLocalScale(engine::Vector3::One());
        auto* part = object->AddComponent<SegmentPartRenderer>();
        part->Init(*segment, source);
        parts.emplace_back(part);
    }
}

void SegmentRenderer::RemoveParts(std::vector<engine::Handle<SegmentPartRenderer>>& parts)
{
    for (const engine::Handle<SegmentPartRenderer>& handle : parts)
    {
        SegmentPartRenderer* part = handle.Get();
        if (part == nullptr)
        {
            continue;
        }
        // The part's own Remove runs while its object still exists. The object is read afterwards,
        // because it may by then be null or already on its way out, and must not be destroyed a
        // second time.
        part->Remove();
        engine::GameObject* object = part->GetGameObject();
        if (object != nullptr && !object->IsBeingDestroyed())
        {
            engine::DestroyImmediate(object);
        }
    }
    parts.clear();
}

void SegmentRenderer::SetFocus(engine::Material* material, const engine::Vector2& position, float innerRadius,
                               float outerRadius)
{
    if (material == nullptr)
    {
        return;
    }
    material->SetFloat("_FocusPosX", position.x);
    material->SetFloat("_FocusPosY", position.y);
    material->SetFloat("_InnerRadius", innerRadius);
    material->SetFloat("_OuterRadius", outerRadius);
}

void SegmentRenderer::Init(const std::vector<SlopeSegment*>& segments)
{
    CreateParts(segments, *GetGameObject(), *this, mSegmentPartRenderers);
}

void SegmentRenderer::UpdateSegmentColors(const std::vector<SlopeSegment*>& /*segments*/)
{
    for (const engine::Handle<SegmentPartRenderer>& part : mSegmentPartRenderers)
    {
        if (SegmentPartRenderer* alive = part.Get())
        {
            alive->UpdateColor();
        }
    }
}

void SegmentRenderer::SetFocus(const engine::Vector2& position, float innerRadius, float outerRadius)
{
    SetFocus(Look.Material.get(), position, innerRadius, outerRadius);
}

void SegmentRenderer::Remove()
{
    RemoveParts(mSegmentPartRenderers);
}

} // namespace korveld
