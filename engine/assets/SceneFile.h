#pragma once

#include "engine/assets/SceneArchive.h"
#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace korveld::engine
{

class GameObject;
class Scene;

/// The scene and template file format: JSON with a format number, the scene name and the object trees.
///
///     { "format": 1, "name": "Test_core",
///       "objects": [ { "id": 1, "name": "Terrain", "active": true, "layer": 0, "tag": "",
///                      "position": [0,0,0], "rotation": [0,0,0,1], "scale": [1,1,1],
///                      "components": [ { "type": "Terrain", "enabled": true, "fields": { ... } } ],
///                      "children": [ ... ] } ] }
///
/// Object ids are file-local (1, 2, … in pre-order); a component is referred to as [object id, index] where
/// index 0 is the transform and 1.. the components in file order.
class SceneFile
{
public:
    static constexpr int FORMAT = 1;
    /// Objects accepted in one file; deeper nesting than MAX_DEPTH is refused.
    static constexpr int MAX_OBJECTS = 1000000;
    static constexpr int MAX_DEPTH = 256;

    /// Writes the trees below `roots`. Components whose type is not registered are left out (logged).
    static nlohmann::json Write(const std::string& name, const std::vector<const GameObject*>& roots,
                                IAssetSink* sink);
    /// Reads the trees into `target`, which must not be loaded (so nothing awakes before every field is set).
    /// A component of an unknown type is skipped with a warning; a malformed file answers an error and leaves
    /// the objects read so far in `target` (the caller discards the scene).
    static Result<void> Read(const nlohmann::json& file, Scene& target, IAssetSource* source);
    /// Parses text first; a syntax error answers an error.
    static Result<void> ReadText(std::string_view text, Scene& target, IAssetSource* source);
};

} // namespace korveld::engine
