#pragma once

#include "engine/ui/UiBehaviour.h"

namespace korveld::engine
{

/// Settings shared by a subtree: its alpha multiplies every graphic below, and a group that is not interactable
/// or does not block raycasts switches that off for every control and hit target below (unless a group below
/// ignores its parents). Pages and popups use it to fade and to lock what is behind a modal.
class CanvasGroup : public UiBehaviour
{
public:
    CanvasGroup() = default;
    KV_COMPONENT_CLONE(CanvasGroup)
    std::string TypeName() const override { return "CanvasGroup"; }

    /// 0..1 (values outside are clamped).
    float GetAlpha() const { return mAlpha; }
    void SetAlpha(float alpha);
    bool IsInteractable() const { return mInteractable; }
    void SetInteractable(bool value) { mInteractable = value; }
    bool GetBlocksRaycasts() const { return mBlocksRaycasts; }
    void SetBlocksRaycasts(bool value) { mBlocksRaycasts = value; }
    /// Start afresh here: groups above do not affect this subtree.
    bool GetIgnoreParentGroups() const { return mIgnoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { mIgnoreParentGroups = value; }

    /// What every group above and on `rt` says for it, enabled groups only.
    struct Effect
    {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const RectTransform& rt);

protected:
    void RegisterParts(RectTransform::Parts& parts, bool add) override;

private:
    float mAlpha = 1.0f;
    bool mInteractable = true;
    bool mBlocksRaycasts = true;
    bool mIgnoreParentGroups = false;
};

} // namespace korveld::engine
