/*
 * Turns the pose of a skier's two legs into one ribbon of snow track per ski. Init looks up the
 * physics and the balancer, drops old ribbons and, if the setting is on and a terrain manager is
 * found, creates two new ones with the terrain's light map and the weather's track colour.
 * UpdateMarks then places the corners of each ski every frame and starts, extends or ends its
 * ribbon by comparing ground contact now with that of the frame before.
 */
#include "game/race/visuals/TrackMarks.h"

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/terrain/Terrain.h"
#include "game/core/StateService.h"
#include "game/model/WeatherSetting.h"
#include "game/physics/ISkierBalancer.h"
#include "game/physics/LegBalancer.h"
#include "game/physics/SkierPhysicsBase.h"
#include "game/race/visuals/TrailRibbon.h"
#include "game/world/area/TerrainManager.h"

#include <cmath>

namespace korveld
{

using engine::Quaternion;
using engine::Vector3;
using engine::Mathf::Clamp01;
using engine::Mathf::Lerp;

// Only the template data is copied. If the ribbon handles came along, Release on the copy would
// destroy the original's ribbons. EnabledOverride is copied as a pointer, so both objects read the
// same flag and it must outlive them.
TrackMarks::TrackMarks(const TrackMarks& other)
    : engine::Component(other), BackRibbonMaterial(other.BackRibbonMaterial),
      SkiForwardLength(other.SkiForwardLength), SkiBackLength(other.SkiBackLength),
      SkiInnerWidth(other.SkiInnerWidth), SkiOuterWidth(other.SkiOuterWidth), VerticalOffset(other.VerticalOffset),
      MaxAlpha(other.MaxAlpha), EnabledOverride(other.EnabledOverride)
{
}

void TrackMarks::Init()
{
    mSkierPhysics = GetComponent<SkierPhysicsBase>();
    mSkierBalancer = mSkierPhysics != nullptr ? mSkierPhysics->GetSkierBalancer() : nullptr;
    // Init can run more than once, also from UpdateMarks, so the ribbons of an earlier run go
    // first; otherwise they would stay in the scene with no handle left to remove them.
    Release();
    const bool enabled =
        EnabledOverride != nullptr ? *EnabledOverride : StateService::Get().ConfigState.TrackMarksEnabled();
    if (enabled)
    {
        const TerrainManager* terrain = engine::FindFirst<TerrainManager>();
        if (terrain != nullptr)
        {
            const engine::Terrain* main = terrain->GetTerrain();
            const int index = main != nullptr ? main->GetLightmapIndex() : -1;
            const engine::Vector4 scaleOffset =
                main != nullptr ? main->GetLightmapScaleOffset() : engine::Vector4(1.0f, 1.0f, 0.0f, 0.0f);
            const engine::Color tint =
                terrain->CurrentWeather() != nullptr ? terrain->CurrentWeather()->TracksColor : engine::Color::White();
            mLeftSkiTrailRibbon = CreateTrailRibbon(BackRibbonMaterial, index, scaleOffset, tint);
            mRightSkiTrailRibbon = CreateTrailRibbon(BackRibbonMaterial, index, scaleOffset, tint);
        }
    }
    mLeftHadGroundContact = false;
    mRightHadGroundContact = false;
    mLeftLightmapUv = engine::Vector2::Zero();
    mRightLightmapUv = engine::Vector2::Zero();
    mTint = engine::Color::White();
}

TrailRibbon* TrackMarks::CreateTrailRibbon(std::shared_ptr<engine::Material> material, int lightmapIndex,
                                           const engine::Vector4& lightmapScaleOffset, const engine::Color& tint)
{
    // The ribbon becomes a sibling of the skier, not a child, because its vertices are world
    // positions and must not be carried along by the skier's own transform.
    engine::Transform* parent = GetTransform()->GetParent();
    engine::GameObject* object = parent != nullptr ? parent->GetGameObject()->CreateChild("Ribbon")
                                                   : engine::SceneManager::Current()->CreateGameObject("Ribbon");
    if (material != nullptr)
    {
        // The shared material: the tracks' tint follows the weather.
        material->SetColor("_SnowBright", tint);
    }
    auto* ribbon = object->AddComponent<TrailRibbon>();
    ribbon->Setup(std::move(material), lightmapIndex, lightmapScaleOffset);
    return ribbon;
}

void TrackMarks::Release()
{
    for (engine::Handle<TrailRibbon>* ribbon : {&mLeftSkiTrailRibbon, &mRightSkiTrailRibbon})
    {
        if (TrailRibbon* alive = ribbon->Get())
        {
            engine::Destroy(alive->GetGameObject());
        }
        ribbon->Reset();
    }
}

void TrackMarks::UpdateMarks()
{
    // Until a balancer is found, each frame tries Init again; marks begin on a later frame at the
    // earliest.
    if (mSkierBalancer == nullptr)
    {
        Init();
        return;
    }
    TrailRibbon* ribbons[2] = {mRightSkiTrailRibbon.Get(), mLeftSkiTrailRibbon.Get()};
    if (ribbons[0] == nullptr || ribbons[1] == nullptr || mSkierPhysics == nullptr || !mSkierPhysics->GhostVisible())
    {
        return;
    }
    LegBalancer* legs[2] = {mSkierBalancer->RightLeg(), mSkierBalancer->LeftLeg()};
    if (legs[0] == nullptr || legs[1] == nullptr)
    {
        return;
    }
    const Vector3 v = mSkierPhysics->GetVelocity();
    const Vector3 direction = v.Normalized();
    // The share of the motion that goes to the skier's right, from -1 to 1. From 0.1 upwards the
    // right ski's lift is fully halved, 0.02 to 0.01 m with the defaults, while the left ski keeps
    // 0.02.
    const float m = Vector3::Dot(direction, mSkierPhysics->GetRight());
    bool* hadContact[2] = {&mRightHadGroundContact, &mLeftHadGroundContact};
    // The last light map position is kept per ski because the closing point is written when the
    // foot has already left the snow and has no fresh hit to use.
    engine::Vector2* lightmapUv[2] = {&mRightLightmapUv, &mLeftLightmapUv};
    for (int side = 0; side < 2; ++side)
    {
        const bool right = side == 0;
        LegBalancer& leg = *legs[side];
        const Vector3 p = leg.InterpolatedFootTarget();
        const Quaternion q = leg.InterpolatedFootRotation();
        const Vector3 n = leg.GroundNormal();
        const Vector3 f = q * Vector3::Forward();
        const Vector3 r = q * Vector3::Right();
        // Cross product of ground normal and ski direction: the ski's right, but lying in the snow
        // surface even when the ski is edged. For n = (0,1,0) and f = (0,0,1) it gives (1,0,0).
        const Vector3 s(n.y * f.z - n.z * f.y, n.z * f.x - n.x * f.z, n.x * f.y - n.y * f.x);
        // The ski on the side the skier moves to sits lower.
        const float h = Lerp(VerticalOffset, VerticalOffset * 0.5f, Clamp01((right ? 10.0f : -10.0f) * m));
        const Vector3 c = p + (q * Vector3::Up()) * h;
        // The wide side faces away from the other ski, so the two skis mirror each other.
        const float wRight = right ? SkiOuterWidth : SkiInnerWidth;
        const float wLeft = right ? SkiInnerWidth : SkiOuterWidth;
        const Vector3 rightFront = c + s * wRight + f * SkiForwardLength;
        const Vector3 leftFront = c - s * wLeft + f * SkiForwardLength;
        const Vector3 rightBack = c + s * wRight - f * SkiBackLength;
        const Vector3 leftBack = c - s * wLeft - f * SkiBackLength;
        TrailRibbon& ribbon = *ribbons[side];
        if (leg.FootOnGround())
        {
            // Positive when the ski's right side is lifted off the snow, so the left edge presses
            // harder. Flat, both edges get 0.4; at a tilt of 0.3 the left gets 1 and the right 0.
            const float tilt = Vector3::Dot(r, n);
            // Full strength up to a ground property of 0.5, then fading to nothing at 1.
            const float snow = Clamp01((1.0f - leg.GroundProperty()) * 2.0f);
            // 1 when the ski points along the motion, 0 once the cosine is down to about 0.17. A
            // ski sliding sideways thus marks both edges with MaxAlpha, whatever its tilt.
            const float alignment = Clamp01(Vector3::Dot(direction, f) * 1.2f - 0.2f);
            const float drift = Vector3::Dot(direction, r);
            const float alphaLeft = Lerp(Clamp01((tilt + 0.2f) * 2.0f), MaxAlpha, 1.0f - alignment);
            const float alphaRight = Lerp(Clamp01((0.2f - tilt) * 2.0f), MaxAlpha, 1.0f - alignment);
            // In a skid the track is as wide as the ski is long. Sliding right with drift 0.1 or
            // more, the left edge runs from the tip and the right edge from the tail; at 0.05 the
            // left point is halfway, and without drift both are at the tail.
            const Vector3 leftPoint = Vector3::Lerp(leftBack, leftFront, Clamp01(10.0f * drift));
            const Vector3 rightPoint = Vector3::Lerp(rightBack, rightFront, Clamp01(-10.0f * drift));
            *lightmapUv[side] = leg.HitLightmapUv();
            if (*hadContact[side])
            {
                ribbon.ProlongRibbon(leftPoint, rightPoint, n, *lightmapUv[side], snow * alphaLeft, snow * alphaRight,
                                     std::fabs(drift));
            }
            else
            {
                ribbon.StartRibbon(leftPoint, rightPoint, n, *lightmapUv[side], false);
            }
        }
        else if (*hadContact[side])
        {
            // The track ends where the ski left the snow.
            ribbon.StopRibbon(leftBack, rightBack, n, *lightmapUv[side], false);
        }
    }
    // Updated only after the loop, which needs the previous frame's contact to tell a start from a
    // continuation and to notice a lift-off.
    mRightHadGroundContact = legs[0]->FootOnGround();
    mLeftHadGroundContact = legs[1]->FootOnGround();
}

} // namespace korveld
