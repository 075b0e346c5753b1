/*
 * Holds one table of controller factories, indexed by slot number, and turns it into live
 * controllers on request. SetFactory fills entries ahead of time; RegisterAll later walks the
 * fixed order, runs the factories and moves each result into the manager. The static methods share
 * this one table, so a factory set after RegisterAll has run waits for the next call.
 */
#include "game/core/ControllerCatalogue.h"

#include "engine/core/Log.h"
#include "game/core/ControllerManager.h"

#include <string>

namespace korveld
{

namespace
{
// Slot values double as table indices, so they must stay dense from 0 up to this count minus one.
constexpr std::size_t SLOT_COUNT = ControllerCatalogue::REGISTRATION_ORDER.size();

std::array<ControllerCatalogue::Factory, SLOT_COUNT>& Factories()
{
    // Built on the first call, so callers do not depend on the initialisation order of statics in
    // other source files.
    static std::array<ControllerCatalogue::Factory, SLOT_COUNT> factories;
    return factories;
}

std::size_t IndexOf(EControllerSlot slot)
{
    return static_cast<std::size_t>(slot);
}
} // namespace

std::string_view ControllerCatalogue::SlotName(EControllerSlot slot)
{
    switch (slot)
    {
    case EControllerSlot::Player:
        return "Player";
    case EControllerSlot::Login:
        return "Login";
    case EControllerSlot::MainScreen:
        return "MainScreen";
    case EControllerSlot::PlayerScreen:
        return "PlayerScreen";
    case EControllerSlot::Scoreboard:
        return "Scoreboard";
    case EControllerSlot::Tracks:
        return "Tracks";
    case EControllerSlot::Challenges:
        return "Challenges";
    case EControllerSlot::TrackEditor:
        return "TrackEditor";
    case EControllerSlot::Race:
        return "Race";
    case EControllerSlot::Notifications:
        return "Notifications";
    case EControllerSlot::AdTextures:
        return "AdTextures";
    case EControllerSlot::Shop:
        return "Shop";
    }
    return "unknown";
}

void ControllerCatalogue::SetFactory(EControllerSlot slot, Factory factory)
{
    const std::size_t index = IndexOf(slot);
    // A negative slot value wraps to a huge unsigned index, so this one comparison covers both
    // ends of the range.
    if (index >= SLOT_COUNT)
    {
        engine::Log::Error("unknown controller slot " + std::to_string(static_cast<std::int32_t>(slot)));
        return;
    }
    Factories()[index] = std::move(factory);
}

bool ControllerCatalogue::HasFactory(EControllerSlot slot)
{
    const std::size_t index = IndexOf(slot);
    return index < SLOT_COUNT && static_cast<bool>(Factories()[index]);
}

void ControllerCatalogue::Reset()
{
    for (Factory& factory : Factories())
    {
        factory = nullptr;
    }
}

int ControllerCatalogue::RegisterAll(ControllerManager& manager)
{
    int registered = 0;
    for (EControllerSlot slot : REGISTRATION_ORDER)
    {
        const Factory& factory = Factories()[IndexOf(slot)];
        // Calling an empty std::function throws, hence the test before the call.
        std::unique_ptr<IController> controller = factory ? factory() : nullptr;
        if (!controller)
        {
            engine::Log::Warning("no controller for slot " + std::string(SlotName(slot)));
            continue;
        }
        manager.Register(std::move(controller));
        ++registered;
    }
    return registered;
}

} // namespace korveld
