#pragma once

#include "engine/async/Task.h"
#include "game/core/ResourceService.h"
#include "game/model/IService.h"
#include "game/model/ModelEnums.h"

#include <string>

namespace korveld
{

struct AreaData;
class GameStateData;

class StateService;

/// Moves the application between its scene states (Menu2d, Menu3d, Tracks, Editor, Race) for a ski area: releases
/// the bundle lists the target no longer needs, loads the ones it needs, finds the scene setups and records the new
/// state in GameStateData; on a loading failure it reloads what it released and keeps the previous state.
/// Switches are serialised by GameStateData.IsChangingScenes, which is cleared on every exit path.
class SceneService : public IService
{
public:
    /// Name of the 3D menu scene's bundle list.
    static constexpr const char* MENU_3D_SCENE = "menu3d_scene";
    /// Seconds of focused time a switch waits for a previous one (and a refresh for a running switch).
    static constexpr float SWITCH_WAIT_TIMEOUT = 30.0f;

    /// Uses StateService::Get() unless a state holder is given (tests).
    explicit SceneService(StateService* state = nullptr);

    /// Switches to `targetState` for `areaId` (< 0: the current area). `showLoading` asks for the loading overlay
    /// while something loads. Answers the result of the last load, an empty result when nothing was loaded, the
    /// failing result after a loading error, or the time-out result when a previous switch never finished.
    engine::Task<ResourceService::LoadingResult> SwitchScenes(ESceneState targetState, bool showLoading, int areaId);
    /// Re-runs the current state after a configuration change; at most one refresh waits for a running switch.
    engine::Task<void> OnConfigChange();

    bool IsWaitingForRefresh() const { return mWaitingForRefresh; }

private:
    /// What one switch does, worked out from the target and the current state before anything moves.
    struct SwitchPlan
    {
        int TargetAreaId = -1;
        const AreaData* CurrentArea = nullptr;
        const AreaData* TargetArea = nullptr;
        bool TargetMenuSceneLoaded = false;
        bool TargetMenuSceneEnabled = false;
        bool UnloadMenuScene = false;
        bool LoadMenuScene = false;
        bool UnloadCore = false;
        bool UnloadEditor = false;
        bool UnloadRacing = false;
        bool LoadCore = false;
        bool LoadEditor = false;
        bool LoadRacing = false;
        /// The target area's parts as they stand after the switch (updated by the loads).
        bool CoreLoaded = false;
        bool EditorLoaded = false;
        bool RaceLoaded = false;

        bool UnloadAny() const { return UnloadRacing || UnloadEditor || UnloadCore || UnloadMenuScene; }
    };

    StateService& State() const;
    /// SwitchScenes' steps: waiting for a running switch (false on its time-out), the plan, releasing what goes,
    /// loading what comes (false on a loading error, after which the new area's core is gone again), putting back
    /// what went after an error, and taking the new state over.
    engine::Task<bool> WaitForPreviousSwitch(StateService& state);
    static SwitchPlan PlanSwitch(ESceneState targetState, int areaId, const GameStateData& game, bool lowMem);
    engine::Task<void> ReleaseParts(const SwitchPlan& plan, ResourceService& resources, GameStateData& game,
                                    ResourceService::ProgressCallback progress);
    engine::Task<bool> LoadParts(SwitchPlan& plan, ResourceService& resources,
                                 ResourceService::ProgressCallback progress, ResourceService::LoadingResult& r);
    engine::Task<void> RestoreParts(const SwitchPlan& plan, ResourceService& resources,
                                    ResourceService::ProgressCallback progress);
    static void ApplySwitch(const SwitchPlan& plan, bool hadLoadingError, bool lowMem, GameStateData& game);

    StateService* mState = nullptr;
    bool mWaitingForRefresh = false;
};

} // namespace korveld
