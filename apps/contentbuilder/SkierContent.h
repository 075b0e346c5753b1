#pragma once

#include "game/model/ModelEnums.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class GameObject;
class Material;
struct Color;
} // namespace korveld::engine

namespace korveld
{
class SkierAppearence;
class SkierVisuals;
} // namespace korveld

namespace korveld::content
{

/// Our own procedural skier, put on a skier template object (the one carrying the simulation): a "Visual" child
/// with the appearance and two rigged models (male and female) of nineteen bones, each with a skinned suit with
/// its start-number bib, helmet, goggles, gloves, boots, skis and poles, an animator ("Prepare", "Ride", "Win",
/// "Loose"; "forward", "direction", "push", "start", "win", "loose") and the procedural rig; the visuals on the
/// template itself. The single ski and pole thrown at a crash, and the dress logo's renderer and logo (start
/// number, name and the built-in flag of the country), are made under `thrownTemplates` (an inactive object
/// outside the skier).
SkierVisuals* AddSkierPresentation(engine::GameObject& skier, engine::GameObject& thrownTemplates);

/// The appearance and the two rigged models alone, on `visual` (the male one shown), with the dress logo's
/// templates under `thrownTemplates`: the skier as the item icons show it.
SkierAppearence* AddSkierModels(engine::GameObject& visual, engine::GameObject& thrownTemplates);

/// The shared part material of an outfit part type, as the model starts with: the part in one colour ("_Color" and
/// "_SecondaryColor" alike); nullptr for types that are no outfit part.
std::shared_ptr<engine::Material> SkierPartMaterial(EPlayerItemType part);

/// The material of an outfit item of `part`, named `name`: a skier part material like the model's own (the skier
/// shader, "_SecondaryColor", "_Alpha", and on a dress the "_Overlay" slot for the start-number logo), so a skier
/// dressed in items keeps its shading, its bib and the ghosts' transparency. `colour` is the material's "_Color":
/// the skier shader draws the part in it and its accents (shoulders, forearms and shins of the suit, the helmet's
/// back, glove cuffs, boot feet, ski tips) in the outfit's secondary colour.
std::shared_ptr<engine::Material> SkierItemMaterial(EPlayerItemType part, const engine::Color& colour,
                                                    const std::string& name);

} // namespace korveld::content
