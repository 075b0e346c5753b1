#pragma once

#include "engine/prefs/Prefs.h"
#include "engine/scene/Component.h"
#include "game/backend/controllers/OnlineEnvironment.h"
#include "game/core/ControllerManager.h"
#include "game/core/IMenuHost.h"
#include "game/core/IMenuSkier.h"
#include "game/model/IController.h"
#include "tests/support/FakeResourceLoader.h"
#include "tests/support/backend/BackendRig.h"
#include "tests/support/backend/ScriptedBackend.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld
{
class AdDefinitionDB;
class ConfigService;
class PlayerItemDB;
class ServerDB;
class StoreDB;
} // namespace korveld

namespace korveld::testing
{

/// Collects the (success, text) answers of the callbacks handed out by `Callback`.
struct ResultRecorder
{
    std::vector<std::pair<bool, std::string>> calls;
    std::function<void(bool, const std::string&)> Callback()
    {
        return [this](bool ok, const std::string& text) { calls.emplace_back(ok, text); };
    }
};

/// The PNG bytes of a blank picture of that size, as a text body.
std::string PngText(int width, int height);

/// A menu skier that records what the controllers do to it.
class RecordingMenuSkier final : public IMenuSkier
{
public:
    void SetOutfit(PlayerOutfitInstance& outfit) override;
    void UpdateColors(const TrackPlayerSettings&) override { Calls.push_back("UpdateColors"); }
    void ReleaseOutfit() override { Calls.push_back("ReleaseOutfit"); }
    void SetActiveSticksAndSki(ESetup setup, bool active) override;
    void SetVisible(bool visible) override { Calls.push_back(visible ? "Show" : "Hide"); }

    /// "SetOutfit(loaded)" / "SetOutfit(not loaded)", "UpdateColors", "ReleaseOutfit", "Sticks(Male,off)",
    /// "Show", "Hide", in call order.
    std::vector<std::string> Calls;
};

/// A menu that records page requests and messages; its skier is `Skier` while `HasSkier`.
class RecordingMenuHost final : public IMenuHost
{
public:
    void TransitionTo(const RaceMenuStartParameters& parameters) override { RaceStarts.push_back(parameters); }
    void OpenPopup(const ScoreboardParameters& parameters) override { Scoreboards.push_back(parameters); }
    void QueuePopupMessage(const std::string& message, bool critical) override
    {
        Messages.emplace_back(message, critical);
    }
    void OnRemoteConfigChanged() override { ++ConfigChanges; }
    IMenuSkier* GetMenuSkier() override { return HasSkier ? &Skier : nullptr; }

    std::vector<RaceMenuStartParameters> RaceStarts;
    std::vector<ScoreboardParameters> Scoreboards;
    std::vector<std::pair<std::string, bool>> Messages;
    int ConfigChanges = 0;
    bool HasSkier = true;
    RecordingMenuSkier Skier;
};

/// Host component of the controller registry's routines.
class RigHostComponent final : public engine::Component
{
public:
    KV_COMPONENT_CLONE(RigHostComponent)
};

/// What the online controller tests stand on: the backend rig (headless loop on a manual clock, platform, state and
/// HTTP client in a temporary folder), a scene with the item catalogue, the shop catalogue and the advert table,
/// the server list, a counting resource service, a scripted backend, a ConfigService on a preferences file of its own registered
/// with the service registry, the controller registry bound to the backend and the state, and a recording menu.
///
/// Item catalogue (id: type, name): 0 Dress "Blue Line", 1 Helmet "Red Star", 2 Boots "Classic", 3 Ski "Race",
/// 4 Gloves "Warm", 5 Dress "Gold", 6 Goggles "Clear", 7 Sticks "Carbon", 8 Helmet "Black", 9 Token "Tester",
/// 10 Goggles "Mirror", 11 Startpoints "Points", 22 Startpoints, 23 Creationpoints, 81 Token "Test Token"; the
/// other ids up to 89 are tokens ("Filler n").
class ControllerRig
{
public:
    /// The controllers' clock (2030-01-01 12:00 UTC) unless a test moves `Now`.
    static DateTime StartTime();

    explicit ControllerRig(std::string name);
    ~ControllerRig();
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    /// An environment on the rig's HTTP client, manual clock, `Now`, image folder and loop.
    OnlineEnvironment Environment();
    /// Registers `controller` with the registry (which calls its Init) and answers it.
    template <class T> T* Add(std::unique_ptr<T> controller)
    {
        T* raw = controller.get();
        Registry().Register(std::move(controller));
        return raw;
    }

    void Frame() { Backend.Frame(); }
    bool PumpUntil(const std::function<bool()>& done, int maxFrames = 3000) { return Backend.PumpUntil(done, maxFrames); }
    template <class T> std::optional<T> Run(engine::Task<T> task, int maxFrames = 3000)
    {
        return Backend.Run(std::move(task), maxFrames);
    }
    /// Runs a task without result to its end; false when it did not end.
    bool RunToEnd(engine::Task<void> task, int maxFrames = 3000);

    StateService& State() { return *Backend.State; }
    korveld::ControllerManager& Registry();

    BackendRig Backend;
    ScriptedBackend Server;
    FakeResourceLoader Resources;
    RecordingMenuHost Menu;
    engine::Prefs Preferences;
    korveld::ConfigService* Config = nullptr;
    PlayerItemDB* Items = nullptr;
    StoreDB* Store = nullptr;
    AdDefinitionDB* Adverts = nullptr;
    /// One entry ("test"), without page addresses until a test sets them.
    ServerDB* Servers = nullptr;
    DateTime Now = StartTime();

private:
    /// Empties the process-wide registries and forgets the found catalogues.
    static void ResetRegistries();
    static engine::Task<void> Finish(engine::Task<void> task, std::shared_ptr<bool> done);
};

} // namespace korveld::testing
