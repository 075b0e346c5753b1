// libFuzzer target for scene and template files with every component type the game registers, so each
// component's field reader meets damaged and hostile values. A file that reads writes back to a file that reads to
// the same text again. Seeds: tests/engine/assets/corpus/scenefile/.

#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneFile.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "fuzz/FuzzSupport.h"
#include "game/backend/BackendComponents.h"
#include "game/core/CoreComponents.h"
#include "game/course/CourseComponents.h"
#include "game/world/area/WorldComponents.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using namespace korveld::engine;

namespace
{
std::string WriteBack(const Scene& scene)
{
    const std::vector<GameObject*> roots = scene.GetRootGameObjects();
    return SceneFile::Write(scene.GetName(), std::vector<const GameObject*>(roots.begin(), roots.end()), nullptr)
        .dump();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = []
    {
        korveld::fuzzing::MuteLog();
        RegisterEngineComponents();
        korveld::RegisterCoreComponents();
        korveld::RegisterWorldComponents();
        korveld::RegisterCourseComponents();
        korveld::RegisterBackendComponents();
        return true;
    }();
    (void)registered;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string written;
    {
        Scene scene("Fuzz");
        if (!SceneFile::ReadText(text, scene, nullptr))
            return 0;
        written = WriteBack(scene);
    }
    Scene again("Fuzz");
    korveld::fuzzing::Require(static_cast<bool>(SceneFile::ReadText(written, again, nullptr)));
    korveld::fuzzing::Require(WriteBack(again) == written);
    return 0;
}
