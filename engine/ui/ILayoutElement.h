#pragma once

namespace korveld::engine
{

/// Something that tells layout groups and fitters how big it wants to be. Values are canvas units; -1 means "no
/// opinion" (another source of the same object, or 0, decides). Among several sources on one object the one with
/// the highest layout priority that has an opinion wins each value.
///
/// The layout pass calls CalculateLayoutInputHorizontal on every element bottom-up before the widths are read,
/// then CalculateLayoutInputVertical bottom-up once the widths are set (texts need their width for their height).
class ILayoutElement
{
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float GetMinWidth() const { return -1.0f; }
    virtual float GetPreferredWidth() const { return -1.0f; }
    virtual float GetFlexibleWidth() const { return -1.0f; }
    virtual float GetMinHeight() const { return -1.0f; }
    virtual float GetPreferredHeight() const { return -1.0f; }
    virtual float GetFlexibleHeight() const { return -1.0f; }
    virtual int GetLayoutPriority() const { return 0; }
};

} // namespace korveld::engine
