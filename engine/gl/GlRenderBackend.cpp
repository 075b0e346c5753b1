#include "engine/gl/GlRenderBackend.h"

#include "engine/core/Log.h"
#include "engine/gl/GlMaterialClass.h"
#include "engine/gl/GlShaderSources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{
namespace
{

/// Interleaved vertex: position 3, normal 3, uv0 2, uv1 2, colour 4 floats.
constexpr int VERTEX_FLOATS = 14;
/// Instance matrices uploaded per instanced draw call; larger batches are drawn in several calls.
constexpr size_t INSTANCE_CHUNK = 4096;

constexpr int UNIT_MAIN = 0;
constexpr int UNIT_LIGHTMAP = 1;
constexpr int UNIT_CONTROL = 2;
constexpr int UNIT_SPLAT0 = 3;
constexpr int UNIT_SHADOW = 7;

GLint WrapOf(TextureWrapMode mode)
{
    switch (mode)
    {
    case TextureWrapMode::Clamp:
        return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

void SetSampling(const Texture& texture, bool hasMips)
{
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
    switch (texture.GetFilterMode())
    {
    case FilterMode::Point:
        minFilter = hasMips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magFilter = GL_NEAREST;
        break;
    case FilterMode::Bilinear:
        minFilter = hasMips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        break;
    case FilterMode::Trilinear:
        minFilter = hasMips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        break;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapOf(texture.GetWrapModeU()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapOf(texture.GetWrapModeV()));
    if (hasMips && texture.GetAnisoLevel() > 1 && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(texture.GetAnisoLevel()));
    }
}

void SetColor(GLint location, const Color& c)
{
    glUniform4f(location, c.r, c.g, c.b, c.a);
}

Color PropertyColor(const Material& material, const char* name, const Color& fallback)
{
    return material.HasProperty(name) ? material.GetColor(name) : fallback;
}

} // namespace

/// Per-camera state shared by the draws of one render.
struct GlRenderBackend::FrameState
{
    GlProgram* program = nullptr;
    bool blending = false;
};

Result<std::unique_ptr<GlRenderBackend>> GlRenderBackend::Create(std::function<void()> present)
{
    using R = Result<std::unique_ptr<GlRenderBackend>>;
    if (epoxy_gl_version() < 33)
    {
        return R::Fail("OpenGL 3.3 is required, the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                       std::to_string(epoxy_gl_version() % 10));
    }
    std::unique_ptr<GlRenderBackend> backend(new GlRenderBackend());
    backend->mPresent = std::move(present);
    auto surface = GlProgram::Build("surface", "", glsl::SURFACE_VERTEX, glsl::SURFACE_FRAGMENT);
    auto instanced =
        GlProgram::Build("surface-instanced", "#define INSTANCED 1", glsl::SURFACE_VERTEX, glsl::SURFACE_FRAGMENT);
    auto shadow = GlProgram::Build("shadow", "", glsl::SURFACE_VERTEX, glsl::SHADOW_FRAGMENT);
    auto shadowInstanced =
        GlProgram::Build("shadow-instanced", "#define INSTANCED 1", glsl::SURFACE_VERTEX, glsl::SHADOW_FRAGMENT);
    auto sky = GlProgram::Build("sky", "", glsl::FULLSCREEN_VERTEX, glsl::SKY_FRAGMENT);
    auto blit = GlProgram::Build("blit", "", glsl::FULLSCREEN_VERTEX, glsl::BLIT_FRAGMENT);
    for (const auto* built : {&surface, &instanced, &shadow, &shadowInstanced, &sky, &blit})
    {
        if (!*built)
        {
            return R::Fail(built->Error());
        }
    }
    backend->mSurface = std::move(surface).Value();
    backend->mSurfaceInstanced = std::move(instanced).Value();
    backend->mShadow = std::move(shadow).Value();
    backend->mShadowInstanced = std::move(shadowInstanced).Value();
    backend->mSky = std::move(sky).Value();
    backend->mBlit = std::move(blit).Value();

    for (GlProgram* program : {&backend->mSurface, &backend->mSurfaceInstanced})
    {
        glUseProgram(program->Id());
        glUniform1i(program->Uniform("uMainTex"), UNIT_MAIN);
        glUniform1i(program->Uniform("uLightMap"), UNIT_LIGHTMAP);
        glUniform1i(program->Uniform("uControl"), UNIT_CONTROL);
        glUniform1i(program->Uniform("uSplat0"), UNIT_SPLAT0);
        glUniform1i(program->Uniform("uSplat1"), UNIT_SPLAT0 + 1);
        glUniform1i(program->Uniform("uSplat2"), UNIT_SPLAT0 + 2);
        glUniform1i(program->Uniform("uSplat3"), UNIT_SPLAT0 + 3);
        glUniform1i(program->Uniform("uShadowMap"), UNIT_SHADOW);
    }
    glUseProgram(0);

    glGenVertexArrays(1, &backend->mEmptyVao);
    glGenBuffers(1, &backend->mInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, backend->mInstanceVbo);
    backend->mInstanceCapacity = INSTANCE_CHUNK;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(INSTANCE_CHUNK * sizeof(Matrix4x4)), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &backend->mWhiteTexture);
    glBindTexture(GL_TEXTURE_2D, backend->mWhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The sun's shadow map: a depth texture compared in the shader, lit (1) outside its area.
    glGenTextures(1, &backend->mShadowMap);
    glBindTexture(GL_TEXTURE_2D, backend->mShadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &backend->mShadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, backend->mShadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, backend->mShadowMap, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        Log::Warning("gl: shadow map framebuffer incomplete; shadows are off");
        backend->mShadowsEnabled = false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    backend->SetScreenSize(viewport[2], viewport[3]);
    return R::Ok(std::move(backend));
}

GlRenderBackend::~GlRenderBackend()
{
    for (auto& [id, mesh] : mMeshes)
    {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ibo);
    }
    for (auto& [id, texture] : mTextures)
    {
        glDeleteTextures(1, &texture.texture);
    }
    for (auto& [id, target] : mTargets)
    {
        DestroyTarget(target);
    }
    if (mScreenMsaa.fbo != 0)
    {
        DestroyTarget(mScreenMsaa);
    }
    glDeleteFramebuffers(1, &mShadowFbo);
    glDeleteTextures(1, &mShadowMap);
    glDeleteVertexArrays(1, &mEmptyVao);
    glDeleteBuffers(1, &mInstanceVbo);
    glDeleteTextures(1, &mWhiteTexture);
}

void GlRenderBackend::SetScreenSize(int width, int height)
{
    mScreenWidth = std::max(width, 1);
    mScreenHeight = std::max(height, 1);
}

void GlRenderBackend::Finish()
{
    glFinish();
}

// ---- Meshes ----

void GlRenderBackend::UploadMesh(const Mesh& mesh)
{
    GlMesh& gl = mMeshes[mesh.GetInstanceId()];
    if (gl.vao == 0)
    {
        glGenVertexArrays(1, &gl.vao);
        glGenBuffers(1, &gl.vbo);
        glGenBuffers(1, &gl.ibo);
    }
    const auto& vertices = mesh.GetVertices();
    const auto& normals = mesh.GetNormals();
    const auto& uv0 = mesh.GetUVs(0);
    const auto& uv1 = mesh.GetUVs(1);
    const auto& colors = mesh.GetColors();
    std::vector<float> data(vertices.size() * VERTEX_FLOATS);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        float* v = &data[i * VERTEX_FLOATS];
        v[0] = vertices[i].x;
        v[1] = vertices[i].y;
        v[2] = vertices[i].z;
        if (i < normals.size())
        {
            v[3] = normals[i].x;
            v[4] = normals[i].y;
            v[5] = normals[i].z;
        }
        if (i < uv0.size())
        {
            v[6] = uv0[i].x;
            v[7] = uv0[i].y;
        }
        if (i < uv1.size())
        {
            v[8] = uv1[i].x;
            v[9] = uv1[i].y;
        }
        // Meshes without colours draw as white under vertex-colour shaders.
        const Color c = i < colors.size() ? colors[i] : Color::White();
        v[10] = c.r;
        v[11] = c.g;
        v[12] = c.b;
        v[13] = c.a;
    }
    std::vector<GLuint> indices;
    gl.parts.clear();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const auto& sub = mesh.GetIndices(s);
        gl.parts.push_back({mesh.GetTopology(s) == MeshTopology::Lines ? GLenum(GL_LINES) : GLenum(GL_TRIANGLES),
                            static_cast<GLsizei>(sub.size()), indices.size() * sizeof(GLuint)});
        for (int index : sub)
        {
            indices.push_back(static_cast<GLuint>(index));
        }
    }
    const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), usage);
    const GLsizei stride = VERTEX_FLOATS * sizeof(float);
    const int sizes[5] = {3, 3, 2, 2, 4};
    size_t offset = 0;
    for (GLuint attribute = 0; attribute < 5; ++attribute)
    {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, sizes[attribute], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(sizes[attribute]);
    }
    // Per-instance model matrix in attributes 5..8, one column each, from the shared stream.
    glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
    for (GLuint column = 0; column < 4; ++column)
    {
        glEnableVertexAttribArray(5 + column);
        glVertexAttribPointer(5 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<const void*>(column * 4 * sizeof(float)));
        glVertexAttribDivisor(5 + column, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 usage);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.changeCount = mesh.GetChangeCount();
}

GlRenderBackend::GlMesh* GlRenderBackend::Prepare(const Mesh& mesh)
{
    auto it = mMeshes.find(mesh.GetInstanceId());
    if (it == mMeshes.end() || it->second.changeCount != mesh.GetChangeCount())
    {
        UploadMesh(mesh);
        it = mMeshes.find(mesh.GetInstanceId());
    }
    return &it->second;
}

void GlRenderBackend::ReleaseMesh(std::uint64_t meshId)
{
    auto it = mMeshes.find(meshId);
    if (it == mMeshes.end())
    {
        return;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    mMeshes.erase(it);
}

// ---- Textures and targets ----

void GlRenderBackend::UploadTexture(const Texture2D& texture)
{
    if (!texture.IsReadable())
    {
        return; // the CPU copy is gone; the device copy made at Apply stays
    }
    GlTexture& gl = mTextures[texture.GetInstanceId()];
    gl.mipCount = texture.GetMipmapCount();
    if (gl.texture == 0)
    {
        glGenTextures(1, &gl.texture);
    }
    const std::vector<Color> pixels = texture.GetPixels();
    const bool isFloat = texture.GetFormat() == TextureFormat::RGBAFloat;
    const bool mips = texture.GetMipmapCount() > 1;
    glBindTexture(GL_TEXTURE_2D, gl.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, isFloat ? GL_RGBA32F : GL_RGBA8, texture.GetWidth(), texture.GetHeight(), 0, GL_RGBA,
                 GL_FLOAT, pixels.data());
    if (mips)
    {
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    // The quality's texture limit skips the finest levels (never the last one).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL,
                    mips ? std::min(mTextureLimit, texture.GetMipmapCount() - 1) : 0);
    SetSampling(texture, mips);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.applyCount = texture.GetApplyCount();
}

GlRenderBackend::GlTarget GlRenderBackend::MakeTarget(int width, int height, int samples, GLenum colorFormat,
                                                      int depthBits, const std::string& name)
{
    GlTarget target;
    target.width = width;
    target.height = height;
    target.samples = samples;
    const GLenum depthFormat = depthBits >= 32   ? GL_DEPTH_COMPONENT32F
                               : depthBits >= 24 ? GL_DEPTH24_STENCIL8
                                                 : GL_DEPTH_COMPONENT16;
    const GLenum depthAttachment =
        depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;

    glGenTextures(1, &target.color);
    glBindTexture(GL_TEXTURE_2D, target.color);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(colorFormat), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &target.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
    if (depthBits > 0 && samples == 1)
    {
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, target.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        Log::Error("render texture '" + name + "': framebuffer incomplete");
    }
    if (samples > 1)
    {
        // Cameras draw into the multisampled buffers; each render resolves into the texture.
        glGenFramebuffers(1, &target.msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, target.msFbo);
        glGenRenderbuffers(1, &target.msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, target.msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.msColor);
        if (depthBits > 0)
        {
            glGenRenderbuffers(1, &target.msDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, target.msDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthFormat, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, target.msDepth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        {
            Log::Error("render texture '" + name + "': multisampled framebuffer incomplete");
        }
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

namespace
{

int ClampSamples(int samples)
{
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return std::clamp(samples, 1, std::max(maxSamples, 1));
}

} // namespace

GlRenderBackend::GlTarget* GlRenderBackend::TargetOf(const RenderTexture& texture)
{
    const RenderTextureDescriptor& d = texture.GetDescriptor();
    const int samples = ClampSamples(d.msaaSamples);
    auto it = mTargets.find(texture.GetInstanceId());
    if (it != mTargets.end())
    {
        if (it->second.width == texture.GetWidth() && it->second.height == texture.GetHeight() &&
            it->second.samples == samples)
        {
            return &it->second;
        }
        DestroyTarget(it->second);
        mTargets.erase(it);
    }
    GLenum colorFormat = GL_RGBA8;
    if (d.colorFormat == RenderTextureFormat::ARGBHalf)
    {
        colorFormat = GL_RGBA16F;
    }
    else if (d.colorFormat == RenderTextureFormat::ARGBFloat)
    {
        colorFormat = GL_RGBA32F;
    }
    GlTarget target =
        MakeTarget(texture.GetWidth(), texture.GetHeight(), samples, colorFormat, d.depthBufferBits, texture.GetName());
    glBindTexture(GL_TEXTURE_2D, target.color);
    SetSampling(texture, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    return &mTargets.emplace(texture.GetInstanceId(), target).first->second;
}

void GlRenderBackend::SetTextureLimit(int limit)
{
    limit = std::clamp(limit, 0, 3);
    if (limit == mTextureLimit)
    {
        return;
    }
    mTextureLimit = limit;
    for (auto& [id, texture] : mTextures)
    {
        if (texture.mipCount > 1)
        {
            glBindTexture(GL_TEXTURE_2D, texture.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(limit, texture.mipCount - 1));
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlRenderBackend::SetScreenMsaa(int samples)
{
    mScreenSamples = samples > 1 ? samples : 1;
}

GlRenderBackend::GlTarget* GlRenderBackend::ScreenMsaaTarget()
{
    const int samples = ClampSamples(mScreenSamples);
    if (samples <= 1)
    {
        return nullptr;
    }
    if (mScreenMsaa.width != mScreenWidth || mScreenMsaa.height != mScreenHeight || mScreenMsaa.samples != samples)
    {
        if (mScreenMsaa.fbo != 0)
        {
            DestroyTarget(mScreenMsaa);
        }
        mScreenMsaa = MakeTarget(mScreenWidth, mScreenHeight, samples, GL_RGBA8, 24, "screen");
    }
    return &mScreenMsaa;
}

void GlRenderBackend::DestroyTarget(GlTarget& target)
{
    glDeleteFramebuffers(1, &target.fbo);
    glDeleteFramebuffers(1, &target.msFbo);
    glDeleteTextures(1, &target.color);
    const GLuint buffers[3] = {target.depth, target.msColor, target.msDepth};
    glDeleteRenderbuffers(3, buffers);
    target = GlTarget{};
}

void GlRenderBackend::CreateRenderTexture(const RenderTexture& texture)
{
    TargetOf(texture);
}

void GlRenderBackend::ReleaseTexture(std::uint64_t textureId)
{
    if (auto it = mTextures.find(textureId); it != mTextures.end())
    {
        glDeleteTextures(1, &it->second.texture);
        mTextures.erase(it);
    }
    if (auto it = mTargets.find(textureId); it != mTargets.end())
    {
        DestroyTarget(it->second);
        mTargets.erase(it);
    }
}

GLuint GlRenderBackend::TextureOf(const Texture* texture)
{
    if (!texture)
    {
        return mWhiteTexture;
    }
    if (const auto* target = dynamic_cast<const RenderTexture*>(texture))
    {
        return TargetOf(*target)->color;
    }
    if (const auto* image = dynamic_cast<const Texture2D*>(texture))
    {
        auto it = mTextures.find(image->GetInstanceId());
        if (it == mTextures.end() || it->second.applyCount != image->GetApplyCount())
        {
            UploadTexture(*image);
            it = mTextures.find(image->GetInstanceId());
        }
        return it != mTextures.end() ? it->second.texture : mWhiteTexture;
    }
    return mWhiteTexture;
}

// ---- Drawing ----

void GlRenderBackend::ApplyEnvironment(const CameraRenderInfo& camera, const RenderEnvironment& environment)
{
    const RenderSettings* settings = environment.settings;
    Vector3 lightDir(0.0f, -1.0f, 0.0f);
    Color lightColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (const LightInfo& light : environment.lights)
    {
        if (light.type == LightType::Directional && (light.cullingMask & 1) != 0)
        {
            const float length = std::sqrt(light.direction.SqrMagnitude());
            if (length > 1e-5f)
            {
                lightDir = light.direction / length;
            }
            lightColor = light.color * light.intensity;
            break;
        }
    }
    const Color ambient =
        settings ? settings->ambientLight * settings->ambientIntensity : Color(0.2f, 0.2f, 0.2f, 1.0f);
    int fogMode = 0;
    if (settings && settings->fog)
    {
        fogMode = static_cast<int>(settings->fogMode);
    }
    // Camera axes in world space are the first two rows of the world-to-view rotation.
    const Matrix4x4& v = camera.worldToCamera;
    Vector3 right(v(0, 0), v(0, 1), v(0, 2));
    Vector3 up(v(1, 0), v(1, 1), v(1, 2));
    right = right / std::max(std::sqrt(right.SqrMagnitude()), 1e-6f);
    up = up / std::max(std::sqrt(up.SqrMagnitude()), 1e-6f);
    for (GlProgram* program : {&mSurface, &mSurfaceInstanced})
    {
        glUseProgram(program->Id());
        glUniformMatrix4fv(program->Uniform("uView"), 1, GL_FALSE, camera.worldToCamera.elements);
        glUniformMatrix4fv(program->Uniform("uProj"), 1, GL_FALSE, camera.projection.elements);
        glUniform3f(program->Uniform("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(program->Uniform("uLightColor"), lightColor.r, lightColor.g, lightColor.b);
        glUniform3f(program->Uniform("uAmbient"), ambient.r, ambient.g, ambient.b);
        glUniform1i(program->Uniform("uFogMode"), fogMode);
        if (settings)
        {
            SetColor(program->Uniform("uFogColor"), settings->fogColor);
            glUniform3f(program->Uniform("uFogParams"), settings->fogDensity, settings->fogStartDistance,
                        settings->fogEndDistance);
        }
        glUniform3f(program->Uniform("uCameraRight"), right.x, right.y, right.z);
        glUniform3f(program->Uniform("uCameraUp"), up.x, up.y, up.z);
        glUniform4f(program->Uniform("uLightmapST"), 1.0f, 1.0f, 0.0f, 0.0f);
    }
}

void GlRenderBackend::BindMaterial(const Material& material, uint32_t features, FrameState& frame)
{
    GlProgram& program = *frame.program;
    glUniform1i(program.Uniform("uFeatures"), static_cast<GLint>(features));
    SetColor(program.Uniform("uColor"), PropertyColor(material, "_Color", Color::White()));
    const Vector2 scale = material.GetTextureScale("_MainTex");
    const Vector2 offset = material.GetTextureOffset("_MainTex");
    glUniform4f(program.Uniform("uMainTexST"), scale.x, scale.y, offset.x, offset.y);
    glUniform1f(program.Uniform("uCutoff"), material.HasFloat("_Cutoff") ? material.GetFloat("_Cutoff") : 0.5f);

    glActiveTexture(GL_TEXTURE0 + UNIT_MAIN);
    glBindTexture(GL_TEXTURE_2D, TextureOf(material.GetTexture("_MainTex").get()));
    if ((features & GL_FEATURE_LIGHTMAP) != 0)
    {
        glActiveTexture(GL_TEXTURE0 + UNIT_LIGHTMAP);
        glBindTexture(GL_TEXTURE_2D, TextureOf(material.GetTexture("_LightMap").get()));
    }
    if ((features & GL_FEATURE_TERRAIN) != 0)
    {
        glActiveTexture(GL_TEXTURE0 + UNIT_CONTROL);
        glBindTexture(GL_TEXTURE_2D, TextureOf(material.GetTexture("_Control").get()));
        int count = 0;
        float st[16] = {};
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "_Splat" + std::to_string(i);
            auto splat = material.GetTexture(name);
            if (!splat)
            {
                break;
            }
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + UNIT_SPLAT0 + i));
            glBindTexture(GL_TEXTURE_2D, TextureOf(splat.get()));
            const Vector2 s = material.GetTextureScale(name);
            const Vector2 o = material.GetTextureOffset(name);
            st[4 * i] = s.x;
            st[4 * i + 1] = s.y;
            st[4 * i + 2] = o.x;
            st[4 * i + 3] = o.y;
            ++count;
        }
        glUniform4fv(program.Uniform("uSplatST"), 4, st);
        glUniform1i(program.Uniform("uSplatCount"), count);
    }
    glActiveTexture(GL_TEXTURE0);

    const bool blend = (features & GL_FEATURE_TRANSPARENT) != 0;
    if (blend != frame.blending)
    {
        frame.blending = blend;
        if (blend)
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        else
        {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
    }
}

void GlRenderBackend::DrawSky(const CameraRenderInfo& camera, const Material& sky)
{
    const Matrix4x4 inverse = (camera.projection * camera.worldToCamera).Inverse();
    glUseProgram(mSky.Id());
    glUniformMatrix4fv(mSky.Uniform("uInverseViewProj"), 1, GL_FALSE, inverse.elements);
    const Color top = PropertyColor(sky, "_SkyTint", PropertyColor(sky, "_Tint", Color(0.35f, 0.55f, 0.85f, 1.0f)));
    const Color ground = PropertyColor(sky, "_GroundColor", Color(0.37f, 0.35f, 0.34f, 1.0f));
    const Color horizon = PropertyColor(sky, "_HorizonColor", Color::Lerp(top, Color::White(), 0.6f));
    SetColor(mSky.Uniform("uSkyTop"), top);
    SetColor(mSky.Uniform("uSkyHorizon"), horizon);
    SetColor(mSky.Uniform("uSkyGround"), ground);
    auto texture = sky.GetTexture("_Tex");
    if (!texture)
    {
        texture = sky.GetTexture("_MainTex");
    }
    glUniform1i(mSky.Uniform("uSkyTextured"), texture ? 1 : 0);
    glUniform1i(mSky.Uniform("uSkyTex"), UNIT_MAIN);
    glActiveTexture(GL_TEXTURE0 + UNIT_MAIN);
    glBindTexture(GL_TEXTURE_2D, TextureOf(texture.get()));
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(mEmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

bool GlRenderBackend::RenderShadowMap(const CameraRenderInfo& camera, const RenderEnvironment& environment,
                                      std::span<const DrawCall> draws, std::span<const InstancedDrawCall> instanced,
                                      Matrix4x4& shadowMatrix, float& strength)
{
    if (!mShadowsEnabled)
    {
        return false;
    }
    const LightInfo* sun = nullptr;
    for (const LightInfo& light : environment.lights)
    {
        if (light.type == LightType::Directional)
        {
            sun = light.shadows != LightShadows::None ? &light : nullptr;
            break; // only the light that lights the scene may shadow it
        }
    }
    const float length = sun ? std::sqrt(sun->direction.SqrMagnitude()) : 0.0f;
    if (!sun || length < 1e-5f)
    {
        return false;
    }
    const Vector3 toward = sun->direction / length;
    // The shadowed box: SHADOW_DISTANCE around a point half that far ahead of the camera.
    const Matrix4x4& v = camera.worldToCamera;
    Vector3 forward(-v(2, 0), -v(2, 1), -v(2, 2));
    forward = forward / std::max(std::sqrt(forward.SqrMagnitude()), 1e-6f);
    const float radius = SHADOW_DISTANCE;
    const Vector3 centre = camera.position + forward * (radius * 0.5f);
    const Vector3 eye = centre - toward * (radius * 2.0f);
    const Vector3 up = std::fabs(toward.y) > 0.99f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(0.0f, 1.0f, 0.0f);
    const Matrix4x4 lightView =
        Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * Matrix4x4::LookAt(eye, centre, up).Inverse();
    const Matrix4x4 lightProjection = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, radius * 4.0f);
    const Matrix4x4 bias =
        Matrix4x4::Translate(Vector3(0.5f, 0.5f, 0.5f)) * Matrix4x4::Scale(Vector3(0.5f, 0.5f, 0.5f));
    shadowMatrix = bias * lightProjection * lightView;
    strength = std::clamp(sun->shadowStrength, 0.0f, 1.0f);

    glBindFramebuffer(GL_FRAMEBUFFER, mShadowFbo);
    glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    const Vector3 right(lightView(0, 0), lightView(0, 1), lightView(0, 2));
    const Vector3 lightUp(lightView(1, 0), lightView(1, 1), lightView(1, 2));
    auto casts = [&](const Mesh* mesh, const Material* material, int layer, ShadowCastingMode mode)
    {
        return mesh && material && mode != ShadowCastingMode::Off && !IsSkyMaterial(*material) && layer >= 0 &&
               layer < 32 && (camera.cullingMask & (1 << layer)) != 0 &&
               (ClassifyMaterial(*material) & GL_FEATURE_TRANSPARENT) == 0;
    };
    for (GlProgram* program : {&mShadow, &mShadowInstanced})
    {
        glUseProgram(program->Id());
        glUniformMatrix4fv(program->Uniform("uView"), 1, GL_FALSE, lightView.elements);
        glUniformMatrix4fv(program->Uniform("uProj"), 1, GL_FALSE, lightProjection.elements);
        glUniform3f(program->Uniform("uCameraRight"), right.x, right.y, right.z);
        glUniform3f(program->Uniform("uCameraUp"), lightUp.x, lightUp.y, lightUp.z);
    }
    glUseProgram(mShadow.Id());
    for (const DrawCall& draw : draws)
    {
        if (!casts(draw.mesh, draw.material, draw.layer, draw.shadowCasting))
        {
            continue;
        }
        GlMesh* mesh = Prepare(*draw.mesh);
        if (draw.subMesh < 0 || draw.subMesh >= static_cast<int>(mesh->parts.size()))
        {
            continue;
        }
        const GlMesh::Part& part = mesh->parts[static_cast<size_t>(draw.subMesh)];
        glUniform1i(mShadow.Uniform("uFeatures"), static_cast<GLint>(ClassifyMaterial(*draw.material)));
        glUniformMatrix4fv(mShadow.Uniform("uModel"), 1, GL_FALSE, draw.localToWorld.elements);
        glBindVertexArray(mesh->vao);
        glDrawElements(part.mode, part.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(part.offset));
    }
    glUseProgram(mShadowInstanced.Id());
    glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
    for (const InstancedDrawCall& call : instanced)
    {
        if (!casts(call.mesh, call.material, call.layer, call.shadowCasting) || call.matrices.empty())
        {
            continue;
        }
        GlMesh* mesh = Prepare(*call.mesh);
        if (call.subMesh < 0 || call.subMesh >= static_cast<int>(mesh->parts.size()))
        {
            continue;
        }
        const GlMesh::Part& part = mesh->parts[static_cast<size_t>(call.subMesh)];
        glUniform1i(mShadowInstanced.Uniform("uFeatures"), static_cast<GLint>(ClassifyMaterial(*call.material)));
        glBindVertexArray(mesh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
        for (size_t first = 0; first < call.matrices.size(); first += INSTANCE_CHUNK)
        {
            const size_t count = std::min(INSTANCE_CHUNK, call.matrices.size() - first);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mInstanceCapacity * sizeof(Matrix4x4)), nullptr,
                         GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Matrix4x4)),
                            call.matrices.data() + first);
            glDrawElementsInstanced(part.mode, part.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(part.offset),
                                    static_cast<GLsizei>(count));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GlRenderBackend::RenderCamera(const CameraRenderInfo& camera, std::span<const DrawCall> draws,
                                   std::span<const InstancedDrawCall> instanced, const RenderEnvironment& environment)
{
    mLastDrawCount = 0;
    Matrix4x4 shadowMatrix;
    float shadowStrength = 0.0f;
    const bool shadows = RenderShadowMap(camera, environment, draws, instanced, shadowMatrix, shadowStrength);
    GlTarget* target = camera.target ? TargetOf(*camera.target) : nullptr;
    GlTarget* screenMsaa = target ? nullptr : ScreenMsaaTarget();
    GLuint fbo = target ? (target->samples > 1 ? target->msFbo : target->fbo) : 0;
    if (screenMsaa)
    {
        fbo = screenMsaa->msFbo;
    }
    const int width = target ? target->width : mScreenWidth;
    const int height = target ? target->height : mScreenHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);

    Rect rect = camera.pixelRect;
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f))
    {
        rect = Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    }
    const GLint x = std::clamp(static_cast<GLint>(std::lround(rect.x)), 0, width);
    const GLint y = std::clamp(static_cast<GLint>(std::lround(rect.y)), 0, height);
    const GLsizei w = std::clamp(static_cast<GLsizei>(std::lround(rect.width)), 0, width - x);
    const GLsizei h = std::clamp(static_cast<GLsizei>(std::lround(rect.height)), 0, height - y);
    glViewport(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);

    const Material* sky =
        environment.settings && environment.settings->skybox ? environment.settings->skybox.get() : nullptr;
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags)
    {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b,
                     camera.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClearFlags::Nothing:
        break;
    }
    if (camera.clearFlags == CameraClearFlags::Skybox && sky)
    {
        DrawSky(camera, *sky);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Winding differs between generated meshes; both faces are drawn.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    ApplyEnvironment(camera, environment);
    for (GlProgram* program : {&mSurface, &mSurfaceInstanced})
    {
        glUseProgram(program->Id());
        glUniform1i(program->Uniform("uShadowsOn"), shadows ? 1 : 0);
        glUniformMatrix4fv(program->Uniform("uShadowMatrix"), 1, GL_FALSE, shadowMatrix.elements);
        glUniform1f(program->Uniform("uShadowStrength"), shadowStrength);
    }
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadows ? mShadowMap : 0);
    glActiveTexture(GL_TEXTURE0);

    const bool replaced = !camera.replacementShader.empty();
    FrameState frame;
    auto featuresOf = [&](const Material& material)
    {
        // A replacement shader draws the raw vertex colours unlit (authoring read-backs).
        return replaced ? uint32_t{GL_FEATURE_VERTEX_COLOR} : ClassifyMaterial(material);
    };
    auto visible = [&](const Mesh* mesh, const Material* material, int layer)
    {
        return mesh && material && !IsSkyMaterial(*material) && layer >= 0 && layer < 32 &&
               (camera.cullingMask & (1 << layer)) != 0;
    };

    // Opaque geometry first, then blended geometry in the order given.
    for (int pass = 0; pass < 2; ++pass)
    {
        frame.program = &mSurface;
        glUseProgram(mSurface.Id());
        for (const DrawCall& draw : draws)
        {
            if (!visible(draw.mesh, draw.material, draw.layer))
            {
                continue;
            }
            uint32_t features =
                featuresOf(*draw.material) | (draw.receiveShadows ? uint32_t{GL_FEATURE_RECEIVE_SHADOWS} : 0u);
            if (((features & GL_FEATURE_TRANSPARENT) != 0) != (pass == 1))
            {
                continue;
            }
            // A baked light map by index stands in for the lighting of lit surfaces without their own.
            const Texture2D* lightmap = nullptr;
            if (!replaced && (features & (GL_FEATURE_LIT | GL_FEATURE_LIGHTMAP)) == GL_FEATURE_LIT &&
                draw.lightmapIndex >= 0 && draw.lightmapIndex < static_cast<int>(mLightmaps.size()))
            {
                lightmap = mLightmaps[static_cast<size_t>(draw.lightmapIndex)].get();
                features |= lightmap ? uint32_t{GL_FEATURE_LIGHTMAP} : 0u;
            }
            GlMesh* mesh = Prepare(*draw.mesh);
            if (draw.subMesh < 0 || draw.subMesh >= static_cast<int>(mesh->parts.size()) ||
                mesh->parts[static_cast<size_t>(draw.subMesh)].count == 0)
            {
                continue;
            }
            BindMaterial(*draw.material, features, frame);
            if (lightmap)
            {
                glActiveTexture(GL_TEXTURE0 + UNIT_LIGHTMAP);
                glBindTexture(GL_TEXTURE_2D, TextureOf(lightmap));
                glActiveTexture(GL_TEXTURE0);
            }
            glUniformMatrix4fv(mSurface.Uniform("uModel"), 1, GL_FALSE, draw.localToWorld.elements);
            const Vector4& st = draw.lightmapScaleOffset;
            glUniform4f(mSurface.Uniform("uLightmapST"), st.x, st.y, st.z, st.w);
            const GlMesh::Part& part = mesh->parts[static_cast<size_t>(draw.subMesh)];
            glBindVertexArray(mesh->vao);
            glDrawElements(part.mode, part.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(part.offset));
            ++mLastDrawCount;
        }

        frame.program = &mSurfaceInstanced;
        glUseProgram(mSurfaceInstanced.Id());
        for (const InstancedDrawCall& call : instanced)
        {
            if (!visible(call.mesh, call.material, call.layer) || call.matrices.empty())
            {
                continue;
            }
            const uint32_t features =
                featuresOf(*call.material) | (call.receiveShadows ? uint32_t{GL_FEATURE_RECEIVE_SHADOWS} : 0u);
            if (((features & GL_FEATURE_TRANSPARENT) != 0) != (pass == 1))
            {
                continue;
            }
            GlMesh* mesh = Prepare(*call.mesh);
            if (call.subMesh < 0 || call.subMesh >= static_cast<int>(mesh->parts.size()) ||
                mesh->parts[static_cast<size_t>(call.subMesh)].count == 0)
            {
                continue;
            }
            BindMaterial(*call.material, features, frame);
            const GlMesh::Part& part = mesh->parts[static_cast<size_t>(call.subMesh)];
            glBindVertexArray(mesh->vao);
            glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
            for (size_t first = 0; first < call.matrices.size(); first += INSTANCE_CHUNK)
            {
                const size_t count = std::min(INSTANCE_CHUNK, call.matrices.size() - first);
                // Orphan the buffer so the driver need not wait for the previous batch.
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mInstanceCapacity * sizeof(Matrix4x4)), nullptr,
                             GL_STREAM_DRAW);
                glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Matrix4x4)),
                                call.matrices.data() + first);
                glDrawElementsInstanced(part.mode, part.count, GL_UNSIGNED_INT,
                                        reinterpret_cast<const void*>(part.offset), static_cast<GLsizei>(count));
                ++mLastDrawCount;
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }

    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    if (target && target->samples > 1)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->fbo);
        glBlitFramebuffer(0, 0, target->width, target->height, 0, 0, target->width, target->height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    if (screenMsaa)
    {
        // Only this camera's rectangle: other cameras may have drawn the rest of the screen.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screenMsaa->msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(x, y, x + w, y + h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (target && camera.target->GetDescriptor().useMipMap)
    {
        glBindTexture(GL_TEXTURE_2D, target->color);
        glGenerateMipmap(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderBackend::Blit(const Texture* source, RenderTexture* destination, const Material* material)
{
    if (source && source == destination)
    {
        Log::Warning("Blit: source and destination are the same render texture; nothing copied");
        return;
    }
    GlTarget* target = destination ? TargetOf(*destination) : nullptr;
    const GLuint fbo = target ? target->fbo : 0;
    const int width = target ? target->width : mScreenWidth;
    const int height = target ? target->height : mScreenHeight;
    if (!source)
    {
        // The screen cannot be sampled; copy it with a framebuffer blit.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, mScreenWidth, mScreenHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(mBlit.Id());
    glUniform1i(mBlit.Uniform("uSource"), 0);
    SetColor(mBlit.Uniform("uTint"), material ? PropertyColor(*material, "_Color", Color::White()) : Color::White());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureOf(source));
    glBindVertexArray(mEmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glUseProgram(0);
    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<Color> GlRenderBackend::ReadPixels(const RenderTexture* source, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        return {};
    }
    std::vector<Color> result(static_cast<size_t>(width) * static_cast<size_t>(height), Color(0, 0, 0, 0));
    GlTarget* target = source ? TargetOf(*source) : nullptr;
    const int sourceWidth = target ? target->width : mScreenWidth;
    const int sourceHeight = target ? target->height : mScreenHeight;
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + width, sourceWidth);
    const int y1 = std::min(y + height, sourceHeight);
    if (x1 <= x0 || y1 <= y0)
    {
        return result;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target ? target->fbo : 0);
    glReadBuffer(target ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<float> pixels(static_cast<size_t>(x1 - x0) * static_cast<size_t>(y1 - y0) * 4);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int row = y0; row < y1; ++row)
    {
        for (int column = x0; column < x1; ++column)
        {
            const float* p = &pixels[(static_cast<size_t>(row - y0) * static_cast<size_t>(x1 - x0) +
                                      static_cast<size_t>(column - x0)) *
                                     4];
            result[static_cast<size_t>(row - y) * static_cast<size_t>(width) + static_cast<size_t>(column - x)] =
                Color(p[0], p[1], p[2], p[3]);
        }
    }
    return result;
}

void GlRenderBackend::EndFrame()
{
    if (mPresent)
    {
        mPresent();
    }
}

} // namespace korveld::engine
