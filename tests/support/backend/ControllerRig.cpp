/*
 * Builds and tears down the shared surroundings in which online controller tests run. The
 * constructor empties the process-wide registries, fills a scene with catalogue components,
 * registers the config service and only then binds the controller registry to the host, the
 * scripted server, the state and the config. The destructor empties the registries again while the
 * members they refer to are still alive. In between, tests take their environment from the rig and
 * drive tasks by pumping frames of the backend rig's loop.
 */
#include "tests/support/backend/ControllerRig.h"

#include "engine/net/HttpClient.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/ConfigService.h"
#include "game/core/ControllerCatalogue.h"
#include "game/core/ControllerManager.h"
#include "game/core/InstallationSettings.h"
#include "game/core/ServiceManager.h"
#include "game/core/StateService.h"
#include "game/model/AdDefinitionDB.h"
#include "game/model/PlayerItemDB.h"
#include "game/model/PlayerOutfitInstance.h"
#include "game/model/ServerDB.h"
#include "game/model/StoreDB.h"

namespace korveld::testing
{

namespace
{
PlayerItem Item(std::int32_t id, EPlayerItemType type, std::string name)
{
    PlayerItem item;
    item.Id = id;
    item.OutfitPart = type;
    item.Name = std::move(name);
    item.AssetName = "asset" + std::to_string(id);
    item.AssetPath = "items/asset" + std::to_string(id);
    return item;
}

// Ids run from 0 to 89 without a gap, so an item's position in the list equals its id.
std::vector<PlayerItem> Catalogue()
{
    using T = EPlayerItemType;
    std::vector<PlayerItem> items = {
        Item(0, T::Dress, "Blue Line"), Item(1, T::Helmet, "Red Star"), Item(2, T::Boots, "Classic"),
        Item(3, T::Ski, "Race"),        Item(4, T::Gloves, "Warm"),     Item(5, T::Dress, "Gold"),
        Item(6, T::Goggles, "Clear"),   Item(7, T::Sticks, "Carbon"),   Item(8, T::Helmet, "Black"),
        Item(9, T::Token, "Tester"),    Item(10, T::Goggles, "Mirror"), Item(11, T::Startpoints, "Points"),
    };
    for (std::int32_t id = 12; id < 90; ++id)
    {
        // Three ids get the type that goes with their constant. The rest become tokens: id 30 is
        // named "Filler 30" and has the path "items/asset30".
        if (id == PlayerItemDB::ITEMID_STARTPOINT)
        {
            items.push_back(Item(id, T::Startpoints, "Start Points"));
        }
        else if (id == PlayerItemDB::ITEMID_CREATIONPOINT)
        {
            items.push_back(Item(id, T::Creationpoints, "Creation Points"));
        }
        else if (id == PlayerItemDB::ITEMID_TEST_TOKEN)
        {
            items.push_back(Item(id, T::Token, "Test Token"));
        }
        else
        {
            items.push_back(Item(id, T::Token, "Filler " + std::to_string(id)));
        }
    }
    return items;
}
} // namespace

std::string PngText(int width, int height)
{
    engine::Texture2D picture(width, height);
    const auto bytes = picture.EncodeToPNG().Value();
    // Copied by iterator range, because PNG data contains zero bytes and a C string would end at
    // the first one.
    return std::string(bytes.begin(), bytes.end());
}

void RecordingMenuSkier::SetOutfit(PlayerOutfitInstance& outfit)
{
    Calls.push_back(outfit.IsLoaded() ? "SetOutfit(loaded)" : "SetOutfit(not loaded)");
}

void RecordingMenuSkier::SetActiveSticksAndSki(ESetup setup, bool active)
{
    // Every setup other than Male is written as "Active", so (Male, false) gives
    // "Sticks(Male,off)".
    Calls.push_back(std::string("Sticks(") + (setup == ESetup::Male ? "Male" : "Active") + "," +
                    (active ? "on" : "off") + ")");
}

DateTime ControllerRig::StartTime()
{
    return DateTime::FromParts(2030, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc).Value();
}

// Runs at both ends of a rig's life. Two rigs must not overlap, since creating the second would
// empty the registries the first still uses.
void ControllerRig::ResetRegistries()
{
    ControllerManager::Reset();
    ServiceManager::Reset();
    ControllerCatalogue::Reset();
    PlayerItemDB::ResetInstance();
    StoreDB::ResetInstance();
    AdDefinitionDB::ResetInstance();
    ServerDB::ResetInstance();
}

// Preferences needs Backend.Root, which is ready because Backend is declared, and so constructed,
// before it.
ControllerRig::ControllerRig(std::string name) : Backend(std::move(name)), Preferences(Backend.Root / "prefs.txt")
{
    ResetRegistries();
    IMenuHost::SetInstance(&Menu);

    engine::Scene& scene = Backend.Host.GetScenes().CreateScene("catalogues");
    Items = scene.CreateGameObject("Items")->AddComponent<PlayerItemDB>();
    Items->Items = Catalogue();
    Items->InitLookup();
    Store = scene.CreateGameObject("Store")->AddComponent<StoreDB>();
    Adverts = scene.CreateGameObject("Adverts")->AddComponent<AdDefinitionDB>();
    Servers = scene.CreateGameObject("Servers")->AddComponent<ServerDB>();
    ServerDB::ServerConfig entry;
    entry.Description = "test";
    entry.Hostnames = {"127.0.0.1"};
    entry.Port = 1;
    Servers->ServerConfigs.push_back(entry);
    auto* host = scene.CreateGameObject("ControllerHost")->AddComponent<RigHostComponent>();

    // Ownership goes to the service registry. Config only borrows the service and must not be used
    // once the registries are reset.
    Config = ServiceManager::Register(
        std::make_unique<korveld::ConfigService>(Preferences, Backend.Root / "data", Backend.Credentials.get()));
    Config->Init(Backend.State.get());
    // Leaves "Init" as the first entry of Server.Calls, which a test comparing the whole list has
    // to expect.
    Server.Init(Backend.State.get(), nullptr, {}, {}, {});
    ControllerManager::InitManager(host, &Server, Backend.State.get(), Config);
}

ControllerRig::~ControllerRig()
{
    // Controllers go first: they hold tasks on the loop and references into the state.
    ResetRegistries();
    InstallationSettings::Reset();
    // Takes out only the rig's own menu, so a host installed later stays and no pointer to the
    // dying Menu is left.
    if (IMenuHost::Instance() == &Menu)
    {
        IMenuHost::SetInstance(nullptr);
    }
}

korveld::ControllerManager& ControllerRig::Registry()
{
    return korveld::ControllerManager::Instance();
}

// The two clock callbacks capture the rig, so the environment must not outlive it. They read at
// each call: moving `Now` shows up at once in UtcNow but leaves Realtime alone.
OnlineEnvironment ControllerRig::Environment()
{
    OnlineEnvironment env;
    env.Http = Backend.Http;
    env.Realtime = [this] { return Backend.Host.GetClock().NowSeconds(); };
    env.UtcNow = [this] { return Now; };
    env.ImageFolder = Backend.Root / "images";
    env.Scheduler = &Backend.Host.GetScheduler();
    return env;
}

// The coroutine holds its own share of the flag, so a task that ends after RunToEnd gave up still
// writes to live memory.
engine::Task<void> ControllerRig::Finish(engine::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

bool ControllerRig::RunToEnd(engine::Task<void> task, int maxFrames)
{
    auto done = std::make_shared<bool>(false);
    Backend.Host.GetScheduler().Start(Finish(std::move(task), done));
    PumpUntil([&] { return *done; }, maxFrames);
    return *done;
}

} // namespace korveld::testing
