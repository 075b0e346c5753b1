#pragma once

#include "engine/core/Result.h"
#include "engine/gl/GlProgram.h"
#include "engine/render/UiDrawList.h"

#include <epoxy/gl.h>

#include <functional>
#include <memory>
#include <vector>

namespace korveld::engine
{

class Texture;

/// The OpenGL interface pass: one streamed vertex and index buffer per pass, one draw per batch with its texture
/// and scissor, premultiplied "over" blending, no depth. The GL state it touches is restored afterwards.
class GlUiPass
{
public:
    /// Builds the shader; needs the current GL context.
    static Result<std::unique_ptr<GlUiPass>> Create();
    ~GlUiPass();
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    /// Draws `list` into framebuffer `framebuffer` of `width` x `height` pixels; `textureOf` gives the GL
    /// texture of a batch's texture (the backend's white texture for none).
    void Draw(const UiDrawList& list, GLuint framebuffer, int width, int height,
              const std::function<GLuint(const Texture*)>& textureOf);

    /// Draw calls of the latest pass.
    int LastDrawCount() const { return mLastDrawCount; }

private:
    GlUiPass() = default;

    GlProgram mProgram;
    GLuint mVao = 0;
    GLuint mVbo = 0;
    GLuint mIbo = 0;
    std::size_t mVertexCapacity = 0;
    std::size_t mIndexCapacity = 0;
    int mLastDrawCount = 0;
    /// Each batch's texture of the pass being drawn (kept between passes: no allocation per frame).
    std::vector<GLuint> mBatchTextures;
};

} // namespace korveld::engine
