/*
 * Fills a polygon with crowd figures standing on the ground, then switches their display and the
 * cheering by camera distance. Recreate places the instances and passes them to the renderer
 * component, while SetInUse builds or releases the renderer's data from the stored Instances
 * without placing them again. UpdateLod works only while the area is in use and drives both the
 * renderer and Cheer from one distance.
 */
#include "game/world/CrowdArea.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigData.h"
#include "game/world/CrowdAreaRenderer.h"
#include "game/world/CrowdRepo.h"

#include <cmath>

namespace korveld
{

using engine::Vector2;
using engine::Vector3;

namespace
{
/// Ground rays start this high and reach this far, metres.
constexpr float GROUND_RAY_HEIGHT = 10000.0f;
// From the start height the ray ends at height 0, so lower ground gives no hit.
constexpr float GROUND_RAY_LENGTH = 10000.0f;

// The 2D y coordinate is the world's z.
std::optional<engine::RaycastHit> GroundBelow(const Vector2& p)
{
    return engine::Physics::Raycast(Vector3(p.x, GROUND_RAY_HEIGHT, p.y), Vector3::Down(), GROUND_RAY_LENGTH);
}
} // namespace

// CheerSource and CrowdRepo are copied as plain references here; RemapReferences passes them to
// the clone context.
CrowdArea::CrowdArea(const CrowdArea& other)
    : PolyArea(other), Density(other.Density), ViewDirectionAngle(other.ViewDirectionAngle),
      Intersectable(other.Intersectable), CheerSource(other.CheerSource), CrowdRepo(other.CrowdRepo),
      Instances(other.Instances)
{
}

bool CrowdArea::IntersectsWithAnyPoint(const std::vector<Vector2>& points) const
{
    if (!Intersectable)
    {
        return false;
    }
    // The box test may compute the bounds, which the interface's const form does not allow here.
    return const_cast<CrowdArea*>(this)->IsAnyPointInPoly(points);
}

// Looked up once and cached; a null result is not kept, so a renderer added later is still found.
CrowdAreaRenderer* CrowdArea::Renderer()
{
    if (mCrowdRenderer == nullptr)
    {
        mCrowdRenderer = GetComponent<CrowdAreaRenderer>();
    }
    return mCrowdRenderer;
}

void CrowdArea::PlaceInstances()
{
    CalculateBounds();
    // One cell per 2 metres, rounded down: a box 11 wide gives 5 columns, one narrower than 2
    // gives none.
    const int columns = static_cast<int>(std::floor((BoundMax().x - BoundMin().x) * 0.5f));
    const int rows = static_cast<int>(std::floor((BoundMax().y - BoundMin().y) * 0.5f));
    Instances.clear();
    const int templates = CrowdRepo != nullptr ? static_cast<int>(CrowdRepo->CrowdPrefabs.size()) : 0;
    // The fixed seed repeats the same crowd for the same inputs. Adding, removing or reordering
    // draws in the loop shifts the figures that follow.
    engine::Random random(PLACEMENT_SEED);
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            // Density acts as the share of cells kept: 0.3 fills about three in ten.
            if (random.Value() > Density)
            {
                continue;
            }
            const Vector2 centre(BoundMin().x + GRID * static_cast<float>(c) + 1.0f,
                                 BoundMin().y + GRID * static_cast<float>(r) + 1.0f);
            const float u = random.Value();
            const float v = random.Value();
            const Vector2 jitter(2.0f * u * JITTER - JITTER, 2.0f * v * JITTER - JITTER);
            // The unshifted centre is tested, so a figure can stand up to JITTER past the
            // polygon's edge on each axis.
            if (!IsPointInPoly(centre))
            {
                continue;
            }
            const Vector2 at = centre + jitter;
            const int prefab = random.Range(0, templates);
            if (const auto hit = GroundBelow(at))
            {
                Instances.push_back({hit->point, prefab});
            }
        }
    }
}

void CrowdArea::Recreate()
{
    PlaceInstances();
    if (CrowdAreaRenderer* renderer = Renderer())
    {
        renderer->Create(*this);
    }
    if (CheerSource == nullptr)
    {
        engine::GameObject* child = GetGameObject()->CreateChild("CheerSource");
        CheerSource = child->AddComponent<engine::AudioSource>();
        CheerSource->SetMaxDistance(CHEER_DISTANCE);
        CheerSource->SetSpatialBlend(1.0f);
        CheerSource->SetPlayOnAwake(false);
    }
    // A source on the area's own object stays put, since moving it would move the area itself.
    if (CheerSource->GetGameObject() != GetGameObject())
    {
        if (const auto hit = GroundBelow(Center()))
        {
            CheerSource->GetTransform()->SetPosition(hit->point);
        }
    }
}

void CrowdArea::UpdateLod(const Vector2& cameraPosition, SlopeSegment* /*currentSegment*/, const ConfigData* configData)
{
    if (!mIsInUse)
    {
        return;
    }
    // Distance to the edge of the area's circle: 100 from the centre with radius 30 gives 70, and
    // inside it is negative.
    const float d = (Center() - cameraPosition).Magnitude() - Radius();
    // The object is activated even when far away; hiding by distance is left to the renderer flags
    // below.
    if (!mIsVisible)
    {
        SetVisible(true, false);
    }
    static const ConfigData defaults;
    const ConfigData& settings = configData != nullptr ? *configData : defaults;
    if (CrowdAreaRenderer* renderer = Renderer())
    {
        if (d >= settings.SlopeObjectLowVisibleDistance())
        {
            renderer->SetVisible(false, false);
        }
        else if (d < settings.SlopeObjectHighVisibleDistance() && settings.Crowd3dEnabled())
        {
            renderer->SetVisible(true, false);
        }
        else
        {
            renderer->SetVisible(false, true);
        }
    }
    Cheer(d);
}

void CrowdArea::Cheer(float distance)
{
    if (CheerSource == nullptr || CheerSource->IsPlaying() || !(distance < CheerSource->GetMaxDistance()))
    {
        return;
    }
    // The pause runs down only while the camera is in range and no clip plays, so it stands still
    // when the camera leaves.
    if (mAudioDelay > 0.0f)
    {
        mAudioDelay -= engine::Time::Current().DeltaTime();
        return;
    }
    if (CrowdRepo == nullptr || CrowdRepo->CheerSounds.empty())
    {
        return;
    }
    const int clip = mCheerRandom.Range(0, static_cast<int>(CrowdRepo->CheerSounds.size()));
    CheerSource->SetClip(CrowdRepo->CheerSounds[static_cast<std::size_t>(clip)]);
    CheerSource->Play();
    mAudioDelay = mCheerRandom.Range(AUDIO_DELAY_MIN, AUDIO_DELAY_MAX);
}

// Without force, calls are ignored while the area is not in use or already in the wanted state.
void CrowdArea::SetVisible(bool visible, bool force)
{
    if ((mIsInUse || force) && (visible != mIsVisible || force))
    {
        GetGameObject()->SetActive(visible);
        mIsVisible = visible;
    }
}

// Switching on leaves the object's active state alone; the next UpdateLod activates it if it is
// marked invisible. Switching off deactivates it directly.
void CrowdArea::SetInUse(bool isInUse)
{
    if (isInUse)
    {
        if (CrowdAreaRenderer* renderer = Renderer())
        {
            renderer->Create(*this);
        }
    }
    else
    {
        if (CrowdAreaRenderer* renderer = Renderer())
        {
            renderer->Release();
        }
        GetGameObject()->SetActive(false);
        mIsVisible = false;
    }
    mIsInUse = isInUse;
}

void CrowdArea::ReleaseMeshData()
{
    if (CrowdAreaRenderer* renderer = Renderer())
    {
        renderer->Release();
    }
}

// Uses the cached pointer without a lookup, so nothing happens until Renderer() has found the
// component.
void CrowdArea::OnQualitySettingsChanged()
{
    if (mCrowdRenderer != nullptr)
    {
        mCrowdRenderer->OnQualityChanged();
    }
}

void CrowdArea::RemapReferences(const engine::CloneContext& context)
{
    PolyArea::RemapReferences(context);
    context.Remap(CheerSource);
    context.Remap(CrowdRepo);
    // Dropped so that the next Renderer() call finds the component on this object.
    mCrowdRenderer = nullptr;
}

} // namespace korveld
