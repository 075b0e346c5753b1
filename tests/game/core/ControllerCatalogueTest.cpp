/*
 * Checks that controllers are created and initialised by slot order, not by the order in which
 * their factories were set. Each factory builds a controller that appends its number to the
 * fixture's list during Init, so after RegisterAll the list shows the order of initialisation. The
 * manager has to be initialised before that call.
 */
#include "CoreFixture.h"
#include "game/core/ControllerCatalogue.h"
#include "tests/support/backend/NullBackendService.h"

#include <gtest/gtest.h>

namespace korveld::testing
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;

/// A controller that notes its slot in a shared list when the registry initialises it.
template <int N> class SlotController final : public IController
{
public:
    explicit SlotController(std::vector<int>* order) : mOrder(order) {}
    void Init(IBackendService*, StateService*) override { mOrder->push_back(N); }
    void OnConfigStateChanged() override {}

private:
    std::vector<int>* mOrder;
};

class ControllerCatalogueTest : public CoreFixture
{
protected:
    void TearDown() override
    {
        // The factories capture the fixture and point to its mOrder, so they must be dropped
        // before the fixture is destroyed.
        ControllerCatalogue::Reset();
        CoreFixture::TearDown();
    }

    template <int N> void Set(EControllerSlot slot)
    {
        // Nothing is created here; the lambda runs when the catalogue registers its controllers.
        ControllerCatalogue::SetFactory(slot, [this] { return std::make_unique<SlotController<N>>(&mOrder); });
    }

    std::vector<int> mOrder;
};

TEST_F(ControllerCatalogueTest, ControllersAreRegisteredInTheBootstrapOrderWhateverOrderTheirFactoriesCameIn)
{
    NullBackendService backend;
    StateService state;
    ControllerManager::InitManager(nullptr, &backend, &state, nullptr);
    // Set back to front; slot 7 (the track editor) has no factory.
    Set<11>(EControllerSlot::Shop);
    Set<10>(EControllerSlot::AdTextures);
    Set<9>(EControllerSlot::Notifications);
    Set<8>(EControllerSlot::Race);
    Set<6>(EControllerSlot::Challenges);
    Set<5>(EControllerSlot::Tracks);
    Set<4>(EControllerSlot::Scoreboard);
    Set<3>(EControllerSlot::PlayerScreen);
    Set<2>(EControllerSlot::MainScreen);
    Set<1>(EControllerSlot::Login);
    Set<0>(EControllerSlot::Player);
    LogCapture log;
    // Slots 0 to 11 make twelve; without slot 7 eleven are registered, and the gap costs a warning
    // but does not stop the slots after it.
    EXPECT_EQ(ControllerCatalogue::RegisterAll(ControllerManager::Instance()), 11);
    EXPECT_EQ(mOrder, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11}));
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "no controller for slot TrackEditor"));
    EXPECT_EQ(ControllerManager::Instance().Count(), 11u);

    // An empty factory clears the slot.
    ControllerCatalogue::SetFactory(EControllerSlot::Shop, nullptr);
    EXPECT_FALSE(ControllerCatalogue::HasFactory(EControllerSlot::Shop));
    EXPECT_TRUE(ControllerCatalogue::HasFactory(EControllerSlot::Player));
}

} // namespace
} // namespace korveld::testing
