/*
 * Fades the emission colour of a menu object between black, a highlight and a periodic flash, and
 * forwards clicks. Pointer events, SetEnabled and the flash timer choose a target colour; Update
 * moves the shown colour towards it and writes it to the materials collected in Start. Setup
 * supplies the page and the callback that a click uses.
 */
#include "game/core/WorldTrigger.h"

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace korveld
{

namespace
{
const engine::Color BLACK(0.0f, 0.0f, 0.0f, 1.0f);
/// Fraction per second by which the shown colour approaches its target.
constexpr float COLOR_APPROACH_PER_SECOND = 10.0f;
} // namespace

void WorldTrigger::Start()
{
    mMaterials.clear();
    for (engine::Renderer* renderer : GetComponentsInChildren<engine::Renderer>(true))
    {
        for (std::shared_ptr<engine::Material>& material : renderer->GetMaterials())
        {
            // Empty slots are left out, so Update can use each entry without a null check.
            if (material != nullptr)
            {
                mMaterials.push_back(material);
            }
        }
    }
    mTargetColor = BLACK;
    mCurrentColor = BLACK;
}

void WorldTrigger::Setup(MenuSceneManager::EPage triggerPage,
                         std::function<void(MenuSceneManager::EPage)> clickCallback)
{
    mTriggerPage = triggerPage;
    mClickCallback = std::move(clickCallback);
}

void WorldTrigger::SetEnabled(bool enabled)
{
    mEnabled = enabled;
    if (!enabled)
    {
        mTargetColor = BLACK;
    }
}

void WorldTrigger::Update()
{
    const engine::Time& time = engine::Time::Current();
    if (mEnabled)
    {
        // The timer starts at zero, so the first enabled Update begins a flash; with the defaults,
        // 0.2 s of flash and 3 s of pause then alternate in game time.
        mTimer -= time.DeltaTime();
        if (mTimer <= 0.0f)
        {
            if (mFlash)
            {
                mFlash = false;
                mTimer = TimeBetweenFlashes;
                if (!mFocused)
                {
                    mTargetColor = BLACK;
                }
            }
            else
            {
                mFlash = true;
                mTimer = FlashDuration;
                mTargetColor = FlashColor;
            }
        }
    }
    // Unscaled time keeps the fade running while game time stands still. A 0.02 s frame covers 0.2
    // of the remaining gap; from 0.1 s on, the cap keeps the colour from overshooting.
    const float step = std::min(1.0f, COLOR_APPROACH_PER_SECOND * time.UnscaledDeltaTime());
    mCurrentColor = engine::Color::Lerp(mCurrentColor, mTargetColor, step);
    for (const std::shared_ptr<engine::Material>& material : mMaterials)
    {
        material->SetColor("_EmissionColor", mCurrentColor);
    }
}

void WorldTrigger::OnPointerEnter(engine::PointerEventData& /*data*/)
{
    if (mEnabled)
    {
        mFocused = true;
        mTargetColor = HighlightColor;
    }
}

void WorldTrigger::OnPointerExit(engine::PointerEventData& /*data*/)
{
    if (mEnabled)
    {
        mFocused = false;
        mTargetColor = BLACK;
    }
}

void WorldTrigger::OnPointerDown(engine::PointerEventData& /*data*/)
{
    if (mFocused && mEnabled && mClickCallback)
    {
        mClickCallback(mTriggerPage);
    }
}

} // namespace korveld
