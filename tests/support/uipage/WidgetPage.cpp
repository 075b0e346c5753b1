#include "tests/support/uipage/WidgetPage.h"

#include "apps/contentbuilder/UiLayout.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

#include <memory>
#include <string>

namespace korveld::uitest
{

using namespace korveld::engine;

Canvas& BuildWidgetPage(Scene& scene, int widgets)
{
    // Built in a scene that is not loaded, as the content builder does, then copied into the loaded one.
    Scene source("WidgetPage");
    content::UiLayout ui(Theme::Get());
    Canvas& canvas = ui.Canvas(source, "Page");
    // 15 columns by 20 rows fill a 1280 x 720 screen: every widget is on screen.
    RectTransform& grid = ui.Grid(*canvas.GetRectTransform(), "Grid", Vector2(80.0f, 32.0f), Vector2(4.0f, 3.0f), 15);
    content::UiLayout::Fill(grid, 4.0f);
    for (int i = 0; i < widgets; ++i)
    {
        const std::string name = "Widget " + std::to_string(i);
        switch (i % 6)
        {
        case 0:
            ui.Button(grid, name, "Go " + std::to_string(i));
            break;
        case 1:
            ui.Checkbox(grid, name, "On", i % 12 == 1);
            break;
        case 2:
            ui.Slider(grid, name, 0.0f, 1.0f, static_cast<float>(i % 10) / 10.0f);
            break;
        case 3:
            ui.Bar(grid, name, static_cast<float>(i % 7) / 7.0f);
            break;
        case 4:
            ui.Field(grid, name, "Name");
            break;
        default:
            ui.Label(grid, name, "Grüße " + std::to_string(i), "small");
            break;
        }
    }
    CloneContext context;
    GameObject* copy = SceneManager::InstantiateInto(*canvas.GetGameObject(), nullptr, &scene, context);
    return *copy->GetComponent<Canvas>();
}

} // namespace korveld::uitest
