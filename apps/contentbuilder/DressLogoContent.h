#pragma once

namespace korveld::engine
{
class Scene;
}

namespace korveld::content
{

class UiLayout;

/// The dress logo renderer: a TextureRenderer with its orthographic camera (disabled: it renders only when asked)
/// and a camera canvas holding the RtDressLogo (flag picture, start number, player name) laid out for the
/// 128 x 128 texture the skier set-up lays over the dress.
void BuildDressLogo(engine::Scene& scene, UiLayout& ui);

} // namespace korveld::content
