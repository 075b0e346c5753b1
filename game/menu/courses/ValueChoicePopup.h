#pragma once

#include "game/core/Popup.h"

#include <vector>

namespace korveld
{
namespace engine
{
class Button;
}
} // namespace korveld

namespace korveld::menu
{

/// Base of the popups that offer one button per value of an enumeration: each button in `Buttons` answers the
/// value at the same place of `Values`; `CancelButton` closes the popup through Cancel.
class ValueChoicePopup : public Popup
{
public:
    std::vector<engine::Button*> Buttons;
    std::vector<int> Values;
    engine::Button* CancelButton = nullptr;

    void Setup(MenuManager* menuManager) override;
    /// A button of `Values` was pressed.
    virtual void OnButtonClick(int value) = 0;
    /// Closes without a result.
    virtual void Cancel();

    /// The button that answers `value`, or null.
    engine::Button* ButtonFor(int value) const;

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld::menu
