#pragma once

#include "engine/math/Vector2.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace korveld::engine
{
class AudioClip;
class GameObject;
class Material;
} // namespace korveld::engine

namespace korveld
{

/// What the crowd areas of a scene share: the spectator templates, the cheering clips and the billboard atlas of
/// the far spectators. Scene data.
class CrowdRepo : public engine::Component
{
public:
    KV_COMPONENT_CLONE(CrowdRepo)

    /// Spectator templates: 3D figures with an animation component holding their clips (scene references).
    std::vector<engine::GameObject*> CrowdPrefabs;
    std::vector<std::shared_ptr<const engine::AudioClip>> CheerSounds;
    /// Material of the billboard meshes: an atlas with one spectator per tile, template i on tile i.
    std::shared_ptr<engine::Material> BillboardMaterial;
    /// Columns and rows of the atlas (each used as a whole number).
    engine::Vector2 Tiling = engine::Vector2(1.0f, 1.0f);
    /// Width and height of a billboard spectator, metres.
    engine::Vector2 BillboardSize = engine::Vector2(1.0f, 1.8f);
    /// Height of the billboards' base above the ground point, metres.
    float BillboardYOffset = 0.0f;

    void RemapReferences(const engine::CloneContext& context) override
    {
        for (engine::GameObject*& prefab : CrowdPrefabs)
        {
            context.Remap(prefab);
        }
    }
};

} // namespace korveld
