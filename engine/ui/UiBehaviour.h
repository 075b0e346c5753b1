#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace korveld::engine
{

/// Base of the toolkit's components: finds (or adds) the object's RectTransform when it awakes and registers
/// itself in the rect transform's parts, so the per-frame passes reach it without searching components.
///
/// Subclasses put their awake and destroy work into UiAwake and UiDestroy.
class UiBehaviour : public Component
{
public:
    /// The object's rect transform (found directly before the component awoke).
    RectTransform* GetRectTransform() const;

protected:
    UiBehaviour() = default;
    /// A copy is registered nowhere until it awakes itself.
    UiBehaviour(const UiBehaviour& other) : Component(other) {}

    void Awake() final;
    void OnDestroy() final;
    virtual void UiAwake() {}
    virtual void UiDestroy() {}
    /// Adds (add = true) or removes this component in `parts`.
    virtual void RegisterParts(RectTransform::Parts& parts, bool add)
    {
        (void)parts;
        (void)add;
    }

private:
    RectTransform* mRectTransform = nullptr;
};

} // namespace korveld::engine
