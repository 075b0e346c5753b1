#pragma once

#include "game/core/SceneSetupBase.h"

namespace korveld
{

/// Descriptor placed in a ski area's core scene. The scene-state switch finds it among the loaded scenes and keeps it
/// in the game state; its managers and templates are added by the world and race code.
class CoreSceneSetup : public SceneSetupBase
{
public:
    KV_COMPONENT_CLONE(CoreSceneSetup)
    std::string TypeName() const override { return "CoreSceneSetup"; }
};

} // namespace korveld
