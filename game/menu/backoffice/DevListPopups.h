#pragma once

#include "game/core/Popup.h"
#include "game/menu/backoffice/DevInventoryPopup.h"
#include "game/model/BackofficeRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace korveld
{
namespace engine
{
class Button;
class GameObject;
class InputField;
class RectTransform;
class Text;
} // namespace engine


/// Takes one pasted text (a course's or a replay's encoded text) and hands it on unchanged: no trimming and no
/// limit of its own. Starts empty at every opening.
class DevTextInputPopup : public Popup
{
public:
    struct Result : IResult
    {
        explicit Result(std::string data) : Data(std::move(data)) {}
        std::string Data;
    };

    KV_COMPONENT_CLONE(DevTextInputPopup)
    std::string TypeName() const override { return "DevTextInputPopup"; }

    engine::InputField* DataInput = nullptr;
    engine::Button* ButtonOk = nullptr;
    engine::Button* ButtonCancel = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// In a development build only.
    void Open(std::shared_ptr<IParameters> parameters) override;
    void OnOkClick();
    void Cancel();

    void RemapReferences(const engine::CloneContext& context) override;
};

/// One player's courses: name, ski area and state, and how often they were raced.
class DevTracksPopup : public DevPlayerListPopup
{
public:
    KV_COMPONENT_CLONE(DevTracksPopup)
    std::string TypeName() const override { return "DevTracksPopup"; }

    void TracksCallback(std::optional<std::vector<PlayerBackofficeTracks>> tracks, const std::string& message);

protected:
    const char* Title() const override { return "Tracks of "; }
    void Request(IPlayerController& controller) override;
};

/// One player's replays; the server's replay records carry nothing to show, so the list names each by number.
class DevReplaysPopup : public DevPlayerListPopup
{
public:
    KV_COMPONENT_CLONE(DevReplaysPopup)
    std::string TypeName() const override { return "DevReplaysPopup"; }

    void ReplaysCallback(std::optional<std::vector<PlayerBackofficeReplays>> replays, const std::string& message);

protected:
    const char* Title() const override { return "Replays of "; }
    void Request(IPlayerController& controller) override;
};

} // namespace korveld
