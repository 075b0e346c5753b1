#pragma once

#include "engine/null/HeadlessHost.h"
#include "game/core/ResourceService.h"
#include "game/model/ModelEnums.h"

#include <filesystem>
#include <memory>
#include <string>

namespace korveld::testing
{

/// The application core started headless from its first scene over a small generated content set: a menu
/// bundle (menu manager, two-area catalogue, server list, audio service), the 3D menu scene, and per area a core
/// and a race bundle. Shared by the integration benchmarks (and usable by tests).
class HeadlessApp
{
public:
    /// Builds the content under `root` (created) and installs the platform, resource folders and components.
    explicit HeadlessApp(std::filesystem::path root);
    ~HeadlessApp();

    /// Creates the first scene (ResourceService, TranslationDB, Startup) and steps frames of 20 ms until the menu
    /// manager is initialised and the 3D menu scene has registered; false after `maxFrames`.
    bool StartToMenu(int maxFrames = 1000);
    /// Runs SceneService::SwitchScenes to its end; answers its result.
    ResourceService::LoadingResult Switch(ESceneState state, int areaId, int maxFrames = 1000);
    /// Frames stepped so far.
    int Frames() const { return mFrames; }

    engine::HeadlessHost& Host() { return *mHost; }

private:
    void BuildContent();

    std::filesystem::path mRoot;
    std::unique_ptr<engine::HeadlessHost> mHost;
    int mFrames = 0;
};

} // namespace korveld::testing
