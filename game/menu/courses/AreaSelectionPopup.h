#pragma once

#include "engine/async/Task.h"
#include "game/core/Popup.h"

#include <functional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class RectTransform;
class ScrollRect;
} // namespace engine
} // namespace korveld

namespace korveld::menu
{

/// The ski areas of the area catalogue as a row of tiles; answers the area the player picks. Testing areas are
/// listed for testers only, internal areas never; an area that is not released may be entered by testers (and
/// internal ones in development builds) after a notice.
class AreaSelectionPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::function<void(int)> callback) : Callback(std::move(callback)) {}
        std::function<void(int)> Callback;
    };
    struct Result : IResult
    {
        Result(int areaId, bool preview) : AreaId(areaId), Preview(preview) {}
        int AreaId = 0;
        bool Preview = false;
    };

    static constexpr const char* AREA_UNKNOWN = "Area is not available in this version of the game";
    static constexpr const char* NOT_RELEASED = "This skiing area is not released yet.";
    static constexpr const char* NOT_AVAILABLE = "This skiing area is not available yet.";

    KV_COMPONENT_CLONE(AreaSelectionPopup)
    std::string TypeName() const override { return "AreaSelectionPopup"; }

    engine::GameObject* AreaElementTemplate = nullptr;
    engine::RectTransform* Content = nullptr;
    engine::ScrollRect* ScrollView = nullptr;
    engine::Button* CancelButton = nullptr;

    void Setup(MenuManager* menuManager) override;
    void Open(std::shared_ptr<IParameters> parameters) override;
    void Close(std::shared_ptr<IResult> result = nullptr) override;
    void Cancel();
    void OnAreaClick(int id);

    /// Ids of the tiles shown, in order.
    std::vector<int> ShownAreaIds() const;

    void RemapReferences(const engine::CloneContext& context) override;

private:
    engine::Task<void> Choose(int id);
    void RemoveTiles();

    std::shared_ptr<Parameters> mParameters;
    /// Pictures this opening loaded, one reference each.
    std::vector<std::string> mLoadedPictures;
    bool mChoosing = false;
};

} // namespace korveld::menu
