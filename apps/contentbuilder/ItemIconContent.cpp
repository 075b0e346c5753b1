/*
 * Captures an icon for the items of each outfit part as worn by the skier model. An offscreen
 * window supplies the graphics context, and a temporary scene holds the light, the skier, the item
 * catalogue, the capture tool and one camera per part. The tool's two dropdowns are set by code in
 * place of a user: a part is selected, then each of its items is selected, captured and given one
 * frame before the written file is checked.
 */
#include "apps/contentbuilder/ItemIconContent.h"

#include "apps/contentbuilder/SkierContent.h"
#include "engine/core/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/sdl/ApplicationWindow.h"
#include "engine/ui/Dropdown.h"
#include "game/model/PlayerItemDB.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/testtools/authoring/SkierItemCaptureTool.h"

namespace korveld::content
{

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace
{

constexpr int ICON_SIZE = 256;
/// One frame of the capture loop, seconds.
constexpr double FRAME = 0.02;

/// How each outfit part is framed: the camera's position and the point it looks at (the model's hips at the
/// origin, facing +z), and its vertical field of view in degrees.
struct PartView
{
    EPlayerItemType type;
    Vector3 eye;
    Vector3 target;
    float fieldOfView;
};

// The row order becomes the order of the tool's Parts and so the value set in the part dropdown. A
// type without a row gets no icons and is not reset between parts. For scale, the helmet camera
// stands about 0.82 from its target, where 24 degrees show a height of about 0.35.
const PartView VIEWS[] = {
    {EPlayerItemType::Dress, {0.9f, 0.1f, 1.9f}, {0.0f, -0.12f, 0.0f}, 40.0f},
    {EPlayerItemType::Helmet, {0.3f, 0.88f, 0.75f}, {0.0f, 0.77f, 0.0f}, 24.0f},
    {EPlayerItemType::Goggles, {0.15f, 0.74f, 0.65f}, {0.0f, 0.71f, 0.0f}, 22.0f},
    {EPlayerItemType::Gloves, {0.75f, 0.05f, 0.7f}, {0.21f, -0.07f, 0.0f}, 16.0f},
    {EPlayerItemType::Boots, {0.7f, -0.6f, 0.9f}, {0.1f, -0.9f, 0.0f}, 32.0f},
    {EPlayerItemType::Ski, {1.5f, -0.1f, 1.0f}, {0.0f, -1.0f, 0.1f}, 40.0f},
    {EPlayerItemType::Sticks, {0.9f, -0.3f, 0.9f}, {0.2f, -0.6f, 0.0f}, 50.0f},
};

engine::Camera* AddPartCamera(engine::Scene& scene, const PartView& view)
{
    GameObject* object = scene.CreateGameObject(std::string("Camera ") + ToString(view.type));
    object->GetTransform()->SetPosition(view.eye);
    object->GetTransform()->SetRotation(engine::Quaternion::LookRotation(view.target - view.eye, Vector3::Up()));
    auto* camera = object->AddComponent<engine::Camera>();
    camera->SetFieldOfView(view.fieldOfView);
    // The cameras stand roughly 0.67 to 2.1 from their targets, well between the two clip planes.
    camera->SetNearClipPlane(0.05f);
    camera->SetFarClipPlane(20.0f);
    camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
    // Zero alpha, so the background carries no colour of its own into the icon.
    camera->SetBackgroundColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    return camera;
}

} // namespace

// Without a graphics context it warns and still succeeds, so a build on such a machine goes on
// without icons. Otherwise the first icon not written ends the run with an error, and icons
// written before it stay on disk.
engine::Result<void> BuildItemIcons(const std::vector<PlayerItem>& items,
                                    const std::map<std::int32_t, std::shared_ptr<engine::Material>>& materials,
                                    const std::filesystem::path& builtin)
{
    engine::HeadlessHost host;
    engine::WindowSettings settings;
    settings.title = "korveld item icons";
    settings.width = ICON_SIZE;
    settings.height = ICON_SIZE;
    settings.offscreen = true;
    settings.audio = false;
    settings.vsync = 0;
    auto window = engine::ApplicationWindow::Open(settings);
    if (!window)
    {
        engine::Log::Warning("item icons not captured: no OpenGL context: " + window.Error());
        return engine::Result<void>::Ok();
    }
    window.Value()->Install(host.GetLoop());

    engine::Result<void> result = engine::Result<void>::Ok();
    {
        engine::Scene& scene = host.GetScenes().CreateScene("Item icons");
        GameObject* lightObject = scene.CreateGameObject("Sun");
        lightObject->GetTransform()->SetRotation(engine::Quaternion::Euler(40.0f, 200.0f, 0.0f));
        auto* light = lightObject->AddComponent<engine::Light>();
        light->SetType(engine::LightType::Directional);
        light->SetIntensity(1.1f);
        GameObject* templates = scene.CreateGameObject("Templates");
        // Inactive, so the templates themselves do not appear in the pictures.
        templates->SetActive(false);
        SkierAppearence* skier = AddSkierModels(*scene.CreateGameObject("Skier"), *templates);

        auto* catalogue = scene.CreateGameObject("PlayerItemDB")->AddComponent<PlayerItemDB>();
        catalogue->Items = items;
        // Must follow the assignment of Items, which the lookup is built from.
        catalogue->InitLookup();

        GameObject* toolObject = scene.CreateGameObject("SkierItemCaptureTool");
        auto* tool = toolObject->AddComponent<SkierItemCaptureTool>();
        tool->Skier = skier;
        tool->ItemDB = catalogue;
        // Captures the map by reference, which holds because the scene with the tool is unloaded
        // before this function returns. An item without a material yields null.
        tool->ItemMaterial = [&materials](const PlayerItem& item) -> engine::Material*
        {
            const auto it = materials.find(item.Id);
            return it != materials.end() ? it->second.get() : nullptr;
        };
        tool->DropdownPart = scene.CreateGameObject("Parts")->AddComponent<engine::Dropdown>();
        tool->DropdownItems = scene.CreateGameObject("Items")->AddComponent<engine::Dropdown>();
        tool->DataFolder = builtin;
        // The game looks icons up at the top of the built-in resources.
        tool->OutputPath.clear();
        for (const PartView& view : VIEWS)
        {
            tool->Parts.push_back({view.type, AddPartCamera(scene, view), nullptr, {}});
        }
        host.StepFrames(1, FRAME);

        int written = 0;
        // The break below leaves just the item loop; testing result here stops the remaining parts
        // too, and the scene is still unloaded.
        for (std::size_t part = 0; part < tool->Parts.size() && result; ++part)
        {
            // Every other part in the model's own colours, so an icon shows no item of another part.
            for (const PartView& view : VIEWS)
            {
                skier->SetPart(view.type, SkierPartMaterial(view.type).get(), Color::White());
            }
            // Set silently because OnPartSelect is called by hand next. The option count is read
            // after that call, when the item list is that of the selected part.
            tool->DropdownPart->SetValueWithoutNotify(static_cast<int>(part));
            tool->OnPartSelect();
            const int count = static_cast<int>(tool->DropdownItems->GetOptions().size());
            for (int item = 0; item < count; ++item)
            {
                tool->DropdownItems->SetValue(item);
                tool->OnCaptureClick();
                // The frame must run before LastWritten is tested, so that the requested capture
                // can complete.
                host.StepFrames(1, FRAME);
                if (tool->LastWritten().empty())
                {
                    result = engine::Result<void>::Fail("item icon " + tool->GetFilename() + " was not written");
                    break;
                }
                ++written;
            }
        }
        if (result)
        {
            engine::Log::Info("item icons: " + std::to_string(written) + " captured");
        }
        // The scene's GPU resources go while the window's context still exists.
        host.GetScenes().UnloadAllButPersistent();
    }
    return result;
}

} // namespace korveld::content
