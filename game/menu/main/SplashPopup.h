#pragma once

#include "game/core/Popup.h"

#include <memory>
#include <string>

namespace korveld::engine
{
class Image;
class Sprite;
class Text;
} // namespace korveld::engine

namespace korveld::menu
{

/// A cover over the screen with an image and a top and a bottom text, shown while a screen leaves or sets up its
/// scene and closed by type afterwards.
class SplashPopup : public Popup
{
public:
    struct Parameters : IParameters
    {
        Parameters(std::shared_ptr<engine::Sprite> image, std::string topText, std::string bottomText)
            : Image(std::move(image)), TopText(std::move(topText)), BottomText(std::move(bottomText))
        {
        }
        /// Not shown: the popup keeps the image the menu scene gives it.
        std::shared_ptr<engine::Sprite> Image;
        std::string TopText;
        std::string BottomText;
    };

    KV_COMPONENT_CLONE(SplashPopup)
    std::string TypeName() const override { return "SplashPopup"; }

    engine::Image* Image = nullptr;
    engine::Text* TextTop = nullptr;
    engine::Text* TextBottom = nullptr;

    /// Shows the parameters' texts; other parameters are logged and cover the screen without texts.
    void Open(std::shared_ptr<IParameters> parameters) override;

    void RemapReferences(const engine::CloneContext& context) override;
};

} // namespace korveld::menu
