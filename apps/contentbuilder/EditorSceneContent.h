#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <string>

namespace korveld::content
{

/// Layer of the location labels' pick boxes ("UI"): the camera's ground rays leave it out, so a tap on a label never
/// lands on it as ground, while the tool's label picking (the engine's default layers) hits it.
constexpr int LOCATION_LABEL_LAYER = 5;

/// The editor scene every ski area loads beside its core scene when the track editor opens it ("Editor" in bundle
/// "editor"): the editor scene setup with one editor course renderer template per race type (downhill, super-G,
/// slalom) under an inactive "EditorRenderers" object, sharing the editor course material and the gate templates,
/// and the editing tool with its symbol templates for control points, starts and finishes and its location label
/// template. Layers are the race
/// renderers' of race_renderers.json in `courseSource`. Answers the written bundle's name.
engine::Result<std::string> BuildEditorScene(const std::filesystem::path& courseSource,
                                             const std::filesystem::path& bundles);

} // namespace korveld::content
