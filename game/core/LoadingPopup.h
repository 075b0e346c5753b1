#pragma once

#include "game/core/Popup.h"

#include <string>

namespace korveld
{
namespace engine
{
class Text;
}

/// The loading indicator that follows the application's loading state; Escape never closes it.
class LoadingPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        explicit Parameters(std::string message) : Message(std::move(message)) {}
        std::string Message;
    };

    KV_COMPONENT_CLONE(LoadingPopup)
    std::string TypeName() const override { return "LoadingPopup"; }

    engine::Text* TextMessage = nullptr;
    engine::Text* TextProgress = nullptr;

    void Open(std::shared_ptr<IParameters> parameters) override;
    void SetMessage(const std::string& message);
    /// Shows the whole percent of `progress` (0..1).
    void OnProgress(float progress);
    void EnableProgress(bool enable);

    void RemapReferences(const engine::CloneContext& context) override;

protected:
    void Update() override {}
};

} // namespace korveld
