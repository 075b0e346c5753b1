#pragma once

#include "engine/scene/Component.h"

namespace korveld
{

class CameraManager;
class ConfigData;
class ISegmentManager;
class TreeManager;
class TreeRepo;

/// Base of the tree renderers the tree manager drives: set up during the course set-up, refreshed on quality
/// changes, released with the area.
class TreeRendererBase : public engine::Component
{
public:
    virtual void Init(TreeManager* treeManager, TreeRepo* treeRepo, const ConfigData* configData,
                      ISegmentManager* segmentManager, CameraManager* cameraManager) = 0;
    virtual void ShowSpriteTrees(bool enable) = 0;
    virtual void Release() = 0;
    virtual void HandleQualityChange() = 0;

protected:
    TreeRendererBase() = default;
    TreeRendererBase(const TreeRendererBase&) = default;
};

} // namespace korveld
