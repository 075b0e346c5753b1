/*
 * Draws one root canvas off screen and returns its pixels or writes them as a PNG. Capture lays
 * the canvas out at the picture's size, takes its draw list, restores the layout, then draws the
 * list over a background quad into a render texture. WritePng chains Capture and WritePixels, and
 * a failed step ends the chain with its error.
 */
#include "engine/ui/UiSnapshot.h"

#include "engine/prefs/AtomicFile.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiSystem.h"

namespace korveld::engine
{

Result<std::vector<Color>> UiSnapshot::Capture(Canvas& canvas, int width, int height, const Color& background)
{
    using Out = Result<std::vector<Color>>;
    // Tested before the canvas is touched, so a refused size leaves its layout alone.
    if (width <= 0 || height <= 0 || width > RenderTexture::MAX_SIZE || height > RenderTexture::MAX_SIZE)
    {
        return Out::Fail("snapshot size out of range");
    }
    // UiSystem::UpdateCanvas does nothing for a nested canvas, so the new size would not be laid
    // out.
    if (!canvas.IsRootCanvas())
    {
        return Out::Fail("snapshot of " + canvas.GetName() + ": not a root canvas");
    }
    // Lay the canvas out for the picture's size, then put its target back.
    canvas.SetTargetOverride(Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    UiSystem& ui = UiSystem::Get();
    // BuildDrawList uses what the last update stored, so this update has to come between the
    // override and the list.
    ui.UpdateCanvas(canvas);
    UiDrawList list;
    ui.BuildDrawList(canvas, list);
    canvas.ClearTargetOverride();
    // The list holds its own copies of vertices and indices, so laying the canvas out again does
    // not change the picture.
    ui.UpdateCanvas(canvas);

    // The background: one opaque quad under everything.
    UiDrawList picture;
    picture.width = width;
    picture.height = height;
    const Color32 color = Color32::FromColor(background);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    picture.vertices = {UiVertex{Vector2(0.0f, 0.0f), Vector2(), color}, UiVertex{Vector2(0.0f, h), Vector2(), color},
                        UiVertex{Vector2(w, h), Vector2(), color}, UiVertex{Vector2(w, 0.0f), Vector2(), color}};
    picture.indices = {0, 1, 2, 0, 2, 3};
    UiDrawBatch backgroundBatch;
    backgroundBatch.indexCount = 6;
    picture.batches.push_back(backgroundBatch);
    // The canvas follows the quad's 4 vertices and 6 indices: its index 0 becomes 4, and a batch
    // starting at 0 starts at 6.
    const auto base = static_cast<std::uint32_t>(picture.vertices.size());
    const auto indexBase = static_cast<std::uint32_t>(picture.indices.size());
    picture.vertices.insert(picture.vertices.end(), list.vertices.begin(), list.vertices.end());
    for (std::uint32_t index : list.indices)
    {
        picture.indices.push_back(base + index);
    }
    for (UiDrawBatch batch : list.batches)
    {
        batch.firstIndex += indexBase;
        picture.batches.push_back(batch);
    }

    // As in UiSystem::Draw, atlases are applied after the meshes are built and before the backend
    // draws.
    Font::ApplyAllAtlases();
    RenderTexture target(width, height, 0, RenderTextureFormat::ARGB32);
    target.Create();
    IRenderBackend& backend = RenderSystem::Get().GetBackend();
    backend.RenderUi(picture, &target);
    std::vector<Color> pixels = backend.ReadPixels(&target, 0, 0, width, height);
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
        return Out::Fail("snapshot read-back failed");
    }
    return Out::Ok(std::move(pixels));
}

Result<void> UiSnapshot::WritePixels(const std::vector<Color>& pixels, int width, int height,
                                     const std::filesystem::path& file)
{
    Texture2D texture(width, height, TextureFormat::RGBA32, false);
    if (auto set = texture.SetPixels(pixels); !set)
    {
        return set;
    }
    auto png = texture.EncodeToPNG();
    if (!png)
    {
        return Result<void>::Fail(png.Error());
    }
    std::error_code ec;
    // Taking an error code keeps a failure here from throwing a filesystem error; the caller gets
    // the result of the write.
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto& bytes = png.Value();
    return AtomicFile::Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644);
}

Result<void> UiSnapshot::WritePng(Canvas& canvas, const std::filesystem::path& file, int width, int height,
                                  const Color& background)
{
    auto pixels = Capture(canvas, width, height, background);
    if (!pixels)
    {
        return Result<void>::Fail(pixels.Error());
    }
    return WritePixels(pixels.Value(), width, height, file);
}

} // namespace korveld::engine
