#pragma once

#include "engine/ui/ILayoutElement.h"
#include "engine/ui/UiBehaviour.h"

namespace korveld::engine
{

/// Overrides the sizes an element reports to layout groups and fitters (priority 1, above texts and images).
/// Values below 0 leave a size to the other sources. `ignoreLayout` takes the element out of its parent's group,
/// which then neither places nor sizes it.
class LayoutElement : public UiBehaviour, public ILayoutElement
{
public:
    LayoutElement() = default;
    KV_COMPONENT_CLONE(LayoutElement)
    std::string TypeName() const override { return "LayoutElement"; }

    bool GetIgnoreLayout() const { return mIgnoreLayout; }
    void SetIgnoreLayout(bool value) { mIgnoreLayout = value; }
    void SetMinWidth(float value) { mMinWidth = value; }
    void SetMinHeight(float value) { mMinHeight = value; }
    void SetPreferredWidth(float value) { mPreferredWidth = value; }
    void SetPreferredHeight(float value) { mPreferredHeight = value; }
    void SetFlexibleWidth(float value) { mFlexibleWidth = value; }
    void SetFlexibleHeight(float value) { mFlexibleHeight = value; }
    void SetLayoutPriority(int value) { mLayoutPriority = value; }

    float GetMinWidth() const override { return mMinWidth; }
    float GetPreferredWidth() const override { return mPreferredWidth; }
    float GetFlexibleWidth() const override { return mFlexibleWidth; }
    float GetMinHeight() const override { return mMinHeight; }
    float GetPreferredHeight() const override { return mPreferredHeight; }
    float GetFlexibleHeight() const override { return mFlexibleHeight; }
    int GetLayoutPriority() const override { return mLayoutPriority; }

protected:
    void RegisterParts(RectTransform::Parts& parts, bool add) override
    {
        if (add)
            parts.layoutElement = this;
        else if (parts.layoutElement == this)
            parts.layoutElement = nullptr;
    }

private:
    bool mIgnoreLayout = false;
    float mMinWidth = -1.0f;
    float mMinHeight = -1.0f;
    float mPreferredWidth = -1.0f;
    float mPreferredHeight = -1.0f;
    float mFlexibleWidth = -1.0f;
    float mFlexibleHeight = -1.0f;
    int mLayoutPriority = 1;
};

} // namespace korveld::engine
