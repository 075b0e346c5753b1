#pragma once

#include "game/core/SceneSetupBase.h"

#include <vector>

namespace korveld
{
namespace engine
{
class GameObject;
}

/// Descriptor placed in a ski area's editor scene. The scene-state switch finds it among the loaded scenes and keeps it
/// in the game state; its managers and templates are added by the world and race code.
class EditorSceneSetup : public SceneSetupBase
{
public:
    KV_COMPONENT_CLONE(EditorSceneSetup)
    std::string TypeName() const override { return "EditorSceneSetup"; }

    /// The editor course renderer templates by race type (downhill, super-G, slalom); free ride has none.
    std::vector<engine::GameObject*> TrackEditorRendererPrefabs;

    /// The template for a race type, or null.
    engine::GameObject* GetTrackEditorRendererPrefab(int raceType) const
    {
        if (raceType < 0 || static_cast<std::size_t>(raceType) >= TrackEditorRendererPrefabs.size())
        {
            return nullptr;
        }
        return TrackEditorRendererPrefabs[static_cast<std::size_t>(raceType)];
    }
};

} // namespace korveld
