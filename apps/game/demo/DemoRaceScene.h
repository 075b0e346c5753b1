#pragma once

#include "engine/core/Result.h"
#include "game/core/ConfigData.h"
#include "game/model/ModelEnums.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class AssetBundle;
class Camera;
class Scene;
class SceneManager;
} // namespace korveld::engine

namespace korveld
{

class DemoRace;

/// Opens the bundle whose name starts with `prefix` from the content folder's bundle list (content/builtin and
/// content/bundles become the resource and streaming folders).
engine::Result<std::shared_ptr<engine::AssetBundle>> OpenContentBundle(const std::filesystem::path& content,
                                                                       const std::string& prefix);

/// Area 0 as the demo race sees it: its core scene (terrain, world), its race scene (weather looks, course renderer
/// templates) and the shared course bundle, loaded into a scene manager, with the race of the sample downhill in
/// one weather, a camera for its chase view, and the look of that weather applied; dressed, the area's segments and
/// forests are set up for the course too. Bundles stay open while this lives; the scenes must go first.
class DemoRaceScene
{
public:
    /// What the race needs besides the built content.
    struct Files
    {
        std::filesystem::path Content;
        /// The skier template file's text and the ghost's replay text (empty: no ghost).
        std::string SkierTemplateText;
        std::string GhostReplayText;
        /// How many ghosts race the ghost's run.
        int GhostCount = 1;
        /// The area dressed as a race shows it (forests, crowds and boards near the course); false: the bare slope.
        bool Dressed = true;
        /// The skiers drawn; false: the race runs with nothing to see of them.
        bool ShowSkiers = true;
    };

    DemoRaceScene();
    /// Unloads the bundles (the scenes go with the scene manager).
    ~DemoRaceScene();
    DemoRaceScene(const DemoRaceScene&) = delete;
    DemoRaceScene& operator=(const DemoRaceScene&) = delete;

    engine::Result<void> Load(engine::SceneManager& scenes, const Files& files, WeatherType weather);

    DemoRace* Race() const { return mRace; }
    engine::Camera* Camera() const { return mCamera; }

private:
    std::vector<std::shared_ptr<engine::AssetBundle>> mBundles;
    DemoRace* mRace = nullptr;
    engine::Camera* mCamera = nullptr;
    /// The settings the area's dressing reads (its quality level follows the render quality).
    ConfigData mConfig;
};

} // namespace korveld
