#pragma once

#include "engine/ui/UiBehaviour.h"

namespace korveld::engine
{

/// Sizes its own rectangle to what its content asks for (min or preferred layout size) along either axis, keeping
/// the anchors: list contents grow with their rows, labels with their text. The numbers are stored in scene files.
class ContentSizeFitter : public UiBehaviour
{
public:
    enum class FitMode
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };

    ContentSizeFitter() = default;
    KV_COMPONENT_CLONE(ContentSizeFitter)
    std::string TypeName() const override { return "ContentSizeFitter"; }

    FitMode GetHorizontalFit() const { return mHorizontalFit; }
    void SetHorizontalFit(FitMode mode) { mHorizontalFit = mode; }
    FitMode GetVerticalFit() const { return mVerticalFit; }
    void SetVerticalFit(FitMode mode) { mVerticalFit = mode; }

    /// Called by the layout pass.
    void SetLayoutHorizontal() { Fit(0); }
    void SetLayoutVertical() { Fit(1); }

protected:
    void RegisterParts(RectTransform::Parts& parts, bool add) override
    {
        if (add)
            parts.fitter = this;
        else if (parts.fitter == this)
            parts.fitter = nullptr;
    }

private:
    void Fit(int axis);

    FitMode mHorizontalFit = FitMode::Unconstrained;
    FitMode mVerticalFit = FitMode::Unconstrained;
};

} // namespace korveld::engine
