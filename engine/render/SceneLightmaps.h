#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Component.h"

namespace korveld::engine
{

class Texture2D;

/// The baked light maps of a scene, addressed by the light-map index of its renderers and terrain tiles (the
/// format is described at RenderSettings::lightmaps). While it runs, its list is the render settings' light maps;
/// when it stops, the settings' list is cleared unless another scene's set replaced it meanwhile.
class SceneLightmaps : public Component
{
public:
    KV_COMPONENT_CLONE(SceneLightmaps)
    std::string TypeName() const override { return "SceneLightmaps"; }

    /// Light maps by index (null entries allowed).
    std::vector<std::shared_ptr<Texture2D>> Lightmaps;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace korveld::engine
