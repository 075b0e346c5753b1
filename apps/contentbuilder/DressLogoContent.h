#pragma once

namespace korveld::engine
{
class GameObject;
class RectTransform;
class Scene;
} // namespace korveld::engine

namespace korveld
{
class RtDressLogo;
class TextureRenderer;
} // namespace korveld

namespace korveld::content
{

class UiLayout;

/// The dress logo renderer: a TextureRenderer with its orthographic camera (disabled: it renders only when asked)
/// and a camera canvas holding the RtDressLogo (flag picture, start number, player name) laid out for the
/// 128 x 128 texture the skier set-up lays over the dress.
void BuildDressLogo(engine::Scene& scene, UiLayout& ui);

/// The renderer alone, on `root`: the texture renderer, its camera and its empty canvas (the renderer's
/// `RenderCanvasRoot`), into which a logo is placed before it renders.
TextureRenderer& BuildDressLogoRenderer(engine::GameObject& root);

/// The logo alone, filling `parent`: a white plate with the flag, the start number and the name in dark print. The
/// flag picture starts without a sprite, so a logo given no flag shows none.
RtDressLogo& BuildDressLogoPlate(engine::RectTransform& parent, UiLayout& ui);

} // namespace korveld::content
