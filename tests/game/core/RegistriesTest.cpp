/*
 * Tests the process-wide registries for services and controllers, the state holder, and the
 * catalogues for areas and translations, plus the volume curve of the audio service. Services are
 * found by their concrete class, controllers by the interface they implement. Controllers can be
 * registered only after InitManager has supplied both a backend and a state. Failed lookups and
 * refused registrations are reported through the log, so several tests capture it before they act.
 */
#include "CoreFixture.h"
#include "game/core/AudioService.h"
#include "game/core/ConfigService.h"
#include "tests/support/backend/NullBackendService.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;

// The shared interface under which TracksA and TracksB are both registered, so that a lookup has
// two candidates.
class ITracksController : public IController
{
};
// Records what Init received and how often it ran, which shows that registering a controller also
// initialises it.
class TracksA final : public ITracksController
{
public:
    void Init(IBackendService* b, StateService* s) override
    {
        backend = b;
        state = s;
        ++inits;
    }
    void OnConfigStateChanged() override {}
    IBackendService* backend = nullptr;
    StateService* state = nullptr;
    int inits = 0;
};
class TracksB final : public ITracksController
{
public:
    void Init(IBackendService*, StateService*) override {}
    void OnConfigStateChanged() override {}
};

class RegistriesTest : public CoreFixture
{
};

TEST_F(RegistriesTest, ServicesAreKeyedByTheirExactClass)
{
    auto* first = ServiceManager::Register(std::make_unique<AudioService>());
    LogCapture log;
    // A second registration of the same class returns the existing object, so callers must not
    // assume they got the one they passed in.
    auto* second = ServiceManager::Register(std::make_unique<AudioService>());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Error, service korveld::AudioService already registered"));
    EXPECT_EQ(ServiceManager::Get<AudioService>(), first);
    // The base interface is not a key: a registered AudioService is not found through IService.
    EXPECT_EQ(ServiceManager::Get<IService>(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Error, could not find service type IService"));
}

TEST_F(RegistriesTest, ControllersNeedTheRegistryBoundAndKeepTheirOrder)
{
    LogCapture log;
    auto early = std::make_unique<TracksA>();
    TracksA* earlyRaw = early.get();
    // Nothing is bound yet, so the controller is refused and the count stays at zero.
    ControllerManager::RegisterController(std::move(early));
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Error, controller manager not initialized, backend service missing"));
    EXPECT_EQ(ControllerManager::Instance().Count(), 0u);
    (void)earlyRaw;

    NullBackendService backend;
    // Binds the backend alone. The complaint moves on from the backend to the state service, so
    // the two are checked in that order.
    ControllerManager::InitManager(nullptr, &backend, nullptr, nullptr);
    ControllerManager::RegisterController(std::make_unique<TracksA>());
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Error, controller manager not initialized, state service missing"));

    StateService state;
    ControllerManager::InitManager(nullptr, &backend, &state, nullptr);
    auto a = std::make_unique<TracksA>();
    TracksA* aRaw = a.get();
    ControllerManager::RegisterController(std::move(a));
    ControllerManager::RegisterController(std::make_unique<TracksB>());
    // A second TracksA is refused, although TracksB with the same interface was accepted:
    // duplicates are judged by concrete class. That leaves two controllers, and the first TracksA
    // is not initialised again.
    ControllerManager::RegisterController(std::make_unique<TracksA>());
    // Only the start of the message is compared, because the class sits in an unnamed namespace,
    // whose spelling in type names differs between compilers.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Error, controller of type korveld::testing::"));
    EXPECT_EQ(ControllerManager::Instance().Count(), 2u);
    EXPECT_EQ(aRaw->inits, 1);
    EXPECT_EQ(aRaw->backend, &backend);
    EXPECT_EQ(aRaw->state, &state);
    // Both registered controllers implement the interface; the one registered first wins.
    EXPECT_EQ(ControllerManager::GetController<ITracksController>(), aRaw);
    EXPECT_EQ(ControllerManager::GetController<IService>(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "Error, could not find controller type IService"));
}

TEST_F(RegistriesTest, StateResetKeepsTheOverlayCallback)
{
    StateService state;
    int changes = 0;
    state.LoadingState->RegisterLoadingStateChangeCallback([&changes] { ++changes; });
    state.GameStateData->CurrentAreaId = 4;
    state.GameStateData->CurrentAreaCoreLoaded = true;
    state.ErrorState = true;
    state.ConfigState.QualityLevel = ConfigData::EQualityLevel::Low;
    // Reset clears the game state and the error flag, with the area id going back to -1, but it
    // keeps the user's quality level and the registered loading callback.
    state.Reset();
    EXPECT_EQ(state.GameStateData->CurrentAreaId, -1);
    EXPECT_FALSE(state.GameStateData->CurrentAreaCoreLoaded);
    EXPECT_FALSE(state.ErrorState);
    EXPECT_EQ(state.ConfigState.QualityLevel, ConfigData::EQualityLevel::Low);
    state.LoadingState->Push("loading", true);
    // Exactly one change also shows that Reset itself did not fire the callback.
    EXPECT_EQ(changes, 1);
}

TEST_F(RegistriesTest, TheStateHoldersSettingsAreWhatTheCourseRenderersRead)
{
    // No settings are installed until StateService::Get creates the application's holder.
    EXPECT_EQ(ITrackViewSettings::UserSettings(), nullptr);
    StateService& state = StateService::Get();
    ASSERT_EQ(ITrackViewSettings::UserSettings(), &state.ConfigState);
    // Every quality row of the view distances reaches the renderers, read afresh on each call.
    using Q = ConfigData::EQualityLevel;
    const struct
    {
        Q quality;
        float high, low;
    } rows[] = {{Q::Lowest, 100, 300}, {Q::Low, 150, 300},     {Q::Medium, 300, 500},
                {Q::High, 600, 10000}, {Q::Epic, 1000, 10000}, {Q::Custom, 550, 5300}};
    // Used by the Custom row: its 550 lies halfway between the 100 of Lowest and the 1000 of Epic,
    // 100 + 0.5 * 900.
    state.ConfigState.CustomHighViewDistance = 0.5f;
    for (const auto& row : rows)
    {
        state.ConfigState.QualityLevel = row.quality;
        EXPECT_FLOAT_EQ(ITrackViewSettings::UserSettings()->TrackHighVisibleDistance(), row.high);
        EXPECT_FLOAT_EQ(ITrackViewSettings::UserSettings()->TrackLowVisibleDistance(), row.low);
    }
    // A holder built by a harness keeps its settings to itself; dropping the application's uninstalls them.
    StateService harness;
    EXPECT_EQ(ITrackViewSettings::UserSettings(), &state.ConfigState);
    // `state` refers to the instance dropped here, so nothing below may use it.
    StateService::ResetInstance();
    EXPECT_EQ(ITrackViewSettings::UserSettings(), nullptr);
}

TEST_F(RegistriesTest, CataloguesAreFoundAndLooked)
{
    LogCapture log;
    EXPECT_EQ(AreaDB::Get(), nullptr);
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find AreaDB"));
    // Without a catalogue the text itself comes back, so a missing table leaves the English
    // wording on screen.
    EXPECT_EQ(TranslationDB::Get(std::string("loading")), "loading");
    EXPECT_TRUE(log.HasLine(LogLevel::Error, "could not find translationsDB"));

    engine::Scene& scene = mHost->GetScenes().CreateScene("Catalogues");
    auto* areas = scene.CreateGameObject("Areas")->AddComponent<AreaDB>();
    AreaData a;
    a.Id = 3;
    a.Name = "first";
    AreaData b = a;
    b.Name = "second";
    b.ItemId = 12;
    // Both areas carry id 3, so GetById has to return the earlier one. `a` never sets an ItemId
    // and is found under -1, while 12 leads to `b`.
    areas->Areas = {a, b};
    ASSERT_EQ(AreaDB::Get(), areas);
    EXPECT_EQ(areas->GetById(3)->Name, "first");
    EXPECT_EQ(areas->GetById(9), nullptr);
    EXPECT_EQ(areas->GetByItemId(-1)->Name, "first");
    EXPECT_EQ(areas->GetByItemId(12)->Name, "second");
}

TEST_F(RegistriesTest, TranslationsTable)
{
    engine::Scene& scene = mHost->GetScenes().CreateScene("Texts");
    auto* db = scene.CreateGameObject("Texts")->AddComponent<TranslationDB>();
    TranslationDB::Phrase two;
    // The first entry is the English text, which also serves as the lookup key; the second is the
    // German one.
    two.Translations = {std::string("Start race"), std::string("Rennen starten")};
    TranslationDB::Phrase lines;
    lines.Translations = {std::string("Best\ntime"), std::string("Beste\nZeit")};
    TranslationDB::Phrase single;
    single.Translations = {std::string("Only English")};
    db->Phrases = {two, lines, single};
    ASSERT_EQ(TranslationDB::Get(), db);
    EXPECT_EQ(db->Translate("Best\ntime").value_or("?"), "Best\ntime");
    EXPECT_EQ(db->GetLocalizedFileSuffix(), "_en");
    db->SetLanguage(engine::SystemLanguage::German);
    EXPECT_EQ(db->GetLocalizedFileSuffix(), "_de");
    const struct
    {
        const char* text;
        const char* german;
    } cases[] = {
        {"Start\nrace", "Rennen starten"}, {"Best time", "Beste\nZeit"}, {"No phrase\nhere", "No phrase\nhere"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(db->Translate(c.text).value_or("?"), c.german) << c.text;
    }
    // A phrase stored with a single entry has no German text; the shown text falls back to the English one.
    EXPECT_FALSE(db->Translate("Only English").has_value());
    EXPECT_EQ(TranslationDB::Get(std::string("Only English")), "Only English");
    db->SetLanguage(engine::SystemLanguage::English);
    EXPECT_EQ(db->Language(), TranslationDB::ELanguage::English);
}

TEST(AudioServiceTest, VolumeMapping)
{
    EXPECT_FLOAT_EQ(AudioService::VolumeToDb(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(AudioService::VolumeToDb(1.5f), 0.0f);
    EXPECT_NEAR(AudioService::VolumeToDb(0.5f), -7.98f, 0.01f);
    EXPECT_FLOAT_EQ(AudioService::VolumeToDb(0.0f), AudioService::VolumeToDb(0.001f));
    EXPECT_NEAR(AudioService::VolumeToDb(0.0f), -79.5f, 0.05f);
}

} // namespace
} // namespace korveld::testing
