/*
 * Runs the registration functions of the engine, the interface and the game folders one after
 * another, so that one call makes their component types known to the scene loader. The backend's
 * function shows the pattern: it adds its type to the shared ComponentRegistry under a text name.
 * A folder that gains scene components of its own needs its call in this list, and the list must
 * have run before the first scene is read.
 */
#include "game/app/GameComponents.h"

#include "engine/assets/EngineComponents.h"
#include "engine/ui/UiComponents.h"
#include "game/backend/BackendComponents.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/editor/EditorComponents.h"
#include "game/menu/backoffice/BackofficeComponents.h"
#include "game/menu/collections/CollectionComponents.h"
#include "game/menu/competitions/CompetitionComponents.h"
#include "game/menu/courses/CourseScreenComponents.h"
#include "game/menu/editor/CreateTrack.h"
#include "game/menu/main/MainScreenComponents.h"
#include "game/menu/profile/ProfileComponents.h"
#include "game/menu/race/RaceScreenComponents.h"
#include "game/world/area/WorldComponents.h"

namespace korveld
{

void RegisterGameComponents()
{
    engine::RegisterEngineComponents();
    engine::RegisterUiComponents();
    RegisterCoreComponents();
    menu::RegisterMainScreenComponents();
    RegisterBackendComponents();
    menu::RegisterProfileComponents();
    menu::RegisterCompetitionComponents();
    menu::RegisterCollectionComponents();
    RegisterBackofficeComponents();
    RegisterWorldComponents();
    RegisterCourseComponents();
    RegisterEditorComponents();
    menu::RegisterCourseScreenComponents();
    RegisterRaceScreenComponents();
    menu::RegisterEditorMenuComponents();
}

} // namespace korveld
