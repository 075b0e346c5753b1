/*
 * Puts four fixed number and name pairs on one logo, renders each through the TextureRenderer and
 * keeps the textures in memory until they are written as PNG. RenderSamples has to run before
 * SaveAsPng, which otherwise just creates the directory and reports success.
 */
#include "game/model/TextureRenderTester.h"

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "game/model/RtDressLogo.h"
#include "game/model/TextureRenderer.h"

#include <fstream>
#include <system_error>

namespace korveld
{

void TextureRenderTester::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Renderer);
    context.Remap(Logo);
}

void TextureRenderTester::RenderSamples()
{
    KV_GUARD_VOID(Renderer != nullptr && Logo != nullptr, "TextureRenderTester: renderer or logo missing");
    struct Sample
    {
        int number;
        const char* name;
    };
    const Sample samples[] = {{1, "Anna"}, {7, "Bo"}, {42, "Christina Longname"}, {99, "X"}};
    // Cleared after the guard, so a call with a missing reference keeps the earlier results.
    mResults.clear();
    for (const Sample& sample : samples)
    {
        Logo->Set(sample.number, sample.name, nullptr);
        // Asks for a readable, uncompressed texture because SaveAsPng encodes it later. A failed
        // render adds nothing, so the results can be fewer than the samples.
        if (auto texture = Renderer->RenderToTexture(LOGO_SIZE, LOGO_SIZE, false, true, false))
        {
            mResults.push_back(std::move(texture));
        }
    }
}

engine::Result<void> TextureRenderTester::SaveAsPng(const std::filesystem::path& directory) const
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
    {
        return engine::Result<void>::Fail("could not create " + directory.string() + ": " + error.message());
    }
    for (std::size_t i = 0; i < mResults.size(); ++i)
    {
        auto png = mResults[i]->EncodeToPNG();
        if (!png)
        {
            // The first failure ends the run; files written before it stay on disk.
            return engine::Result<void>::Fail(png.Error());
        }
        const std::filesystem::path file = directory / ("dresslogo_" + std::to_string(i) + ".png");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
        // A failed open shows up here too, since writing to such a stream leaves it in the failed
        // state.
        if (!out)
        {
            return engine::Result<void>::Fail("could not write " + file.string());
        }
    }
    return engine::Result<void>::Ok();
}

} // namespace korveld
