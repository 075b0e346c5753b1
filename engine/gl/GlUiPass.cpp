/*
 * Draws a UI draw list into a framebuffer with OpenGL. Create compiles the shader pair and records
 * the vertex layout in a vertex array. Draw then asks the caller for each batch's texture, saves
 * the GL state, streams vertices and indices into two buffers, issues one indexed draw per batch
 * that is neither empty nor clipped away, and puts the saved state back. The order matters: the
 * texture callbacks run before the save, and any exit added after the save must also go through
 * Restore.
 */
#include "engine/gl/GlUiPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korveld::engine
{

namespace
{
// Maps pixel positions to clip space: with a target size of 800 x 600, position (400, 150) becomes
// (0, -0.5). Y is not flipped, so y = 0 lands on the bottom edge of the viewport, the same edge
// glScissor counts from.
constexpr const char* UI_VERTEX = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Textures and vertex colours hold straight alpha; the pass blends premultiplied colour.
constexpr const char* UI_FRAGMENT = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main()
{
    vec4 c = texture(uTexture, vUv) * vColor;
    oColor = vec4(c.rgb * c.a, c.a);
}
)";

/// Grows a buffer geometrically so streaming rarely reallocates.
std::size_t Grown(std::size_t needed, std::size_t current)
{
    std::size_t capacity = std::max<std::size_t>(current, 1024);
    // Doubles from the current size, or from 1024 if that is larger: needing 5000 with nothing
    // allocated goes 1024, 2048, 4096, 8192. A capacity that already fits comes back unchanged, so
    // buffers never shrink.
    while (capacity < needed)
    {
        capacity *= 2;
    }
    return capacity;
}

/// The GL state the pass changes, saved before and put back after.
struct SavedState
{
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint program = 0;
    GLint vertexArray = 0;
    GLint texture = 0;
    GLint activeTexture = 0;
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLboolean blend = GL_FALSE, depth = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE;
    GLboolean depthMask = GL_TRUE;

    void Save()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        // The active unit is read before switching to unit 0, or the caller's choice would be
        // lost. The texture query comes after the switch because it reports the binding of
        // whichever unit is active.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    }
    static void Set(GLenum capability, GLboolean on)
    {
        if (on)
            glEnable(capability);
        else
            glDisable(capability);
    }
    void Restore() const
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        // Unit 0 gets its texture back before the caller's unit is selected again; the other way
        // round the texture could be bound to the wrong unit.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        Set(GL_BLEND, blend);
        Set(GL_DEPTH_TEST, depth);
        Set(GL_CULL_FACE, cull);
        Set(GL_SCISSOR_TEST, scissor);
        glDepthMask(depthMask);
    }
};
} // namespace

Result<std::unique_ptr<GlUiPass>> GlUiPass::Create()
{
    auto program = GlProgram::Build("ui", "", UI_VERTEX, UI_FRAGMENT);
    if (!program)
    {
        // Nothing but the program has been attempted yet, so a shader error leaves no buffers to
        // clean up.
        return Result<std::unique_ptr<GlUiPass>>::Fail(program.Error());
    }
    // From here the pass owns each GL name as it is generated, and its destructor deletes them.
    std::unique_ptr<GlUiPass> pass(new GlUiPass());
    pass->mProgram = std::move(program).Value();
    GLint previousVao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGenVertexArrays(1, &pass->mVao);
    glGenBuffers(1, &pass->mVbo);
    glGenBuffers(1, &pass->mIbo);
    // The vertex array is bound first because it records the index buffer binding and the
    // attribute setup. Each glVertexAttribPointer call also captures the buffer bound to
    // GL_ARRAY_BUFFER at that moment, so mVbo must be bound before them.
    glBindVertexArray(pass->mVao);
    glBindBuffer(GL_ARRAY_BUFFER, pass->mVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pass->mIbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the four colour bytes: 255 reaches the shader as 1.0 and 51 as 0.2.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(static_cast<GLuint>(previousVao));
    return Result<std::unique_ptr<GlUiPass>>::Ok(std::move(pass));
}

GlUiPass::~GlUiPass()
{
    // Deleting GL names needs the context current here too. A zero name means Create never got as
    // far as generating that object.
    if (mIbo != 0)
        glDeleteBuffers(1, &mIbo);
    if (mVbo != 0)
        glDeleteBuffers(1, &mVbo);
    if (mVao != 0)
        glDeleteVertexArrays(1, &mVao);
}

void GlUiPass::Draw(const UiDrawList& list, GLuint framebuffer, int width, int height,
                    const std::function<GLuint(const Texture*)>& textureOf)
{
    // Reset before the early return, so a pass that draws nothing reports 0 rather than the
    // previous pass's count.
    mLastDrawCount = 0;
    if (list.Empty() || list.vertices.empty() || list.indices.empty() || width <= 0 || height <= 0)
    {
        return;
    }
    // Texture uploads may bind other objects: resolve every batch's texture before the pass sets its state.
    std::vector<GLuint>& textures = mBatchTextures;
    textures.clear();
    // Batches that turn out to draw nothing are resolved as well, which keeps textures[i] matched
    // to list.batches[i] in the loop below.
    for (const UiDrawBatch& batch : list.batches)
    {
        textures.push_back(textureOf(batch.texture.get()));
    }

    SavedState saved;
    saved.Save();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The source factor is GL_ONE because the shader has already multiplied colour by alpha:
    // straight red at alpha 0.5 leaves it as (0.5, 0, 0, 0.5), and half of the destination is
    // kept. GL_SRC_ALPHA here would apply alpha twice.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(mProgram.Id());
    // The list's positions are pixels of the list's own size; the target may differ (a list built for the screen
    // drawn into a texture of another size), so it is scaled to fit.
    glUniform2f(mProgram.Uniform("uTargetSize"), static_cast<float>(list.width > 0 ? list.width : width),
                static_cast<float>(list.height > 0 ? list.height : height));
    glUniform1i(mProgram.Uniform("uTexture"), 0);
    glBindVertexArray(mVao);

    const std::size_t vertexBytes = list.vertices.size() * sizeof(UiVertex);
    const std::size_t indexBytes = list.indices.size() * sizeof(std::uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    if (vertexBytes > mVertexCapacity)
    {
        // Capacities are in bytes, not elements.
        mVertexCapacity = Grown(vertexBytes, mVertexCapacity);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertexCapacity), nullptr, GL_STREAM_DRAW);
    }
    else
    {
        // Orphan the old storage so the driver need not wait for the previous pass.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertexCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), list.vertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
    if (indexBytes > mIndexCapacity)
    {
        mIndexCapacity = Grown(indexBytes, mIndexCapacity);
    }
    // Runs whether or not the capacity grew, so unchanged storage is orphaned just like the vertex
    // buffer's. The index buffer binding belongs to the bound vertex array, so mVao must be bound
    // by now.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mIndexCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), list.indices.data());

    // Clip rectangles are in list pixels but the scissor box is in target pixels, so they need the
    // same scaling the vertices get from uTargetSize and the viewport.
    const float scaleX = list.width > 0 ? static_cast<float>(width) / static_cast<float>(list.width) : 1.0f;
    const float scaleY = list.height > 0 ? static_cast<float>(height) / static_cast<float>(list.height) : 1.0f;
    glActiveTexture(GL_TEXTURE0);
    for (std::size_t i = 0; i < list.batches.size(); ++i)
    {
        const UiDrawBatch& batch = list.batches[i];
        if (batch.indexCount == 0)
        {
            continue;
        }
        if (batch.clipped)
        {
            // A list 1920 wide drawn into a 960 wide target has scaleX 0.5, so a clip from x = 100
            // to 301 becomes 50 to 151 (150.5 rounds up) and the box is 101 wide. Using x0 and y0
            // as lower bounds for the far edges keeps the size from going negative.
            const int x0 = std::clamp(static_cast<int>(std::lround(batch.clipRect.XMin() * scaleX)), 0, width);
            const int y0 = std::clamp(static_cast<int>(std::lround(batch.clipRect.YMin() * scaleY)), 0, height);
            const int x1 = std::clamp(static_cast<int>(std::lround(batch.clipRect.XMax() * scaleX)), x0, width);
            const int y1 = std::clamp(static_cast<int>(std::lround(batch.clipRect.YMax() * scaleY)), y0, height);
            // A clip outside the target collapses to an empty box here; the batch is skipped and
            // not counted.
            if (x1 <= x0 || y1 <= y0)
            {
                continue;
            }
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, x1 - x0, y1 - y0);
        }
        else
        {
            // An earlier batch, or the caller, may have left the scissor test on.
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        // The last argument is a byte offset into the bound index buffer, not an index: firstIndex
        // 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * sizeof(std::uint32_t)));
        ++mLastDrawCount;
    }
    saved.Restore();
}

} // namespace korveld::engine
