#pragma once

#include "engine/core/Result.h"
#include "engine/scene/Component.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace korveld::engine
{
class Texture2D;
}

namespace korveld
{

class RtDressLogo;
class TextureRenderer;

/// Developer tool: renders four sample dress logos through a TextureRenderer and can save them as PNG files.
/// The game does not use it.
class TextureRenderTester : public engine::Component
{
public:
    /// Side of the rendered logo textures, pixels (the size the skier set-up uses).
    static constexpr int LOGO_SIZE = 128;

    TextureRenderTester() = default;
    KV_COMPONENT_CLONE(TextureRenderTester)
    void RemapReferences(const engine::CloneContext& context) override;

    /// Renders the four samples into new readable textures (kept in `Results`, the last one shown).
    void RenderSamples();
    /// Writes every rendered sample as "dresslogo_<n>.png" into `directory` (created when missing).
    engine::Result<void> SaveAsPng(const std::filesystem::path& directory) const;

    const std::vector<std::shared_ptr<engine::Texture2D>>& Results() const { return mResults; }
    /// The sample shown last, or null before RenderSamples.
    engine::Texture2D* Shown() const { return mResults.empty() ? nullptr : mResults.back().get(); }

    TextureRenderer* Renderer = nullptr;
    /// The logo placed under the renderer's canvas.
    RtDressLogo* Logo = nullptr;

private:
    std::vector<std::shared_ptr<engine::Texture2D>> mResults;
};

} // namespace korveld
