/*
 * Keeps the OpenGL copies of meshes, textures, render targets and material values that drawing
 * reads, in maps keyed by instance id. Lookups work on demand: a change or apply count stored
 * beside each mesh, texture and material copy is compared with the engine object's, and a mismatch
 * rebuilds that copy. Render targets are compared by size and sample count instead. Mesh vertex
 * arrays also point at one shared instance buffer, which has to exist before the first mesh upload
 * and is refilled for instanced draws. A GL context must be current from construction through
 * destruction, and the upload and creation paths reset the GL bindings they used to zero.
 */
#include "engine/gl/GlResources.h"

#include "engine/core/Log.h"
#include "engine/gl/GlMaterialClass.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

#include <algorithm>

namespace korveld::engine
{
namespace
{

/// Placements the instance stream holds at first.
constexpr size_t INITIAL_INSTANCES = 4096;

// Any mode other than Clamp and Mirror ends up as repeat.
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

// Works on whatever texture is bound to GL_TEXTURE_2D, so the caller binds it first. hasMips must
// tell the truth about the device copy: a mip-mapped minifying filter on a texture without its
// full chain makes it incomplete, and it then samples as black.
void SetSampling(const Texture& texture, bool hasMips)
{
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
    // Bilinear and Trilinear differ in minification alone, by reading one mip level or blending
    // two. Without mips both end up as GL_LINEAR.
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
    // The anisotropy parameter comes from an extension, and setting it on a driver that lacks it
    // would raise a GL error. Levels of 1 or less leave it at its default.
    if (hasMips && texture.GetAnisoLevel() > 1 && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(texture.GetAnisoLevel()));
    }
}

Color PropertyColor(const Material& material, const char* name, const Color& fallback)
{
    return material.HasProperty(name) ? material.GetColor(name) : fallback;
}

} // namespace

// The result is at least 1, which means no multisampling. A request for 8 on a device that offers
// 4 gives 4; a request for 0 or a negative count gives 1.
int GlResources::ClampSamples(int samples)
{
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    return std::clamp(samples, 1, std::max(maxSamples, 1));
}

GlResources::GlResources()
{
    glGenBuffers(1, &mInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
    // Only the storage is reserved here; ReserveInstances replaces it before new placements are
    // written.
    mInstanceCapacity = INITIAL_INSTANCES;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mInstanceCapacity * sizeof(Matrix4x4)), nullptr,
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // One opaque white texel is what TextureOf hands out when there is no texture. Multiplying by
    // it leaves a colour unchanged, so a shader can sample without a special case.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &mWhiteTexture);
    glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Deletes GL objects, so it has to run while the context is still current.
GlResources::~GlResources()
{
    for (auto& [id, mesh] : mMeshes)
    {
        glDeleteVertexArrays(1, &mesh.vao);
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteBuffers(1, &mesh.ibo);
        if (mesh.boneVbo != 0)
        {
            glDeleteBuffers(1, &mesh.boneVbo);
        }
    }
    for (auto& [id, texture] : mTextures)
    {
        glDeleteTextures(1, &texture.texture);
    }
    for (auto& [id, target] : mTargets)
    {
        DestroyTarget(target);
    }
    if (mScreenBuffer.fbo != 0)
    {
        DestroyTarget(mScreenBuffer);
    }
    glDeleteBuffers(1, &mInstanceVbo);
    glDeleteTextures(1, &mWhiteTexture);
}

// Makes room for count placements and leaves the instance buffer bound to GL_ARRAY_BUFFER. Earlier
// contents are gone after this call even if the capacity stays the same, so all placements have to
// be written after it.
void GlResources::ReserveInstances(size_t count)
{
    glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
    if (count > mInstanceCapacity)
    {
        // At least doubling keeps slowly rising counts from growing the buffer each time. From
        // 4096, a count of 5000 gives 8192, while a count of 10000 gives exactly 10000. The buffer
        // name does not change, so vertex arrays that point at it stay valid.
        mInstanceCapacity = std::max(count, mInstanceCapacity * 2);
    }
    // Orphaned, so the driver need not wait for the draws that still read the previous contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mInstanceCapacity * sizeof(Matrix4x4)), nullptr,
                 GL_STREAM_DRAW);
}

// ---- Meshes ----

void GlResources::UploadMesh(const Mesh& mesh)
{
    // Creates an empty entry on the first upload. Later uploads find a nonzero vao and refill the
    // same GL objects, so their names stay the same for the life of the entry.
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
    std::vector<float>& data = mVertexScratch;
    // The zero fill supplies the values for missing data: a mesh with fewer normals or texture
    // coordinates than vertices gets zeros for the rest.
    data.assign(vertices.size() * VERTEX_FLOATS, 0.0f);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // Layout in floats: position at 0, normal at 3, first texture coordinates at 6, second at
        // 8, colour at 10. The attribute sizes further down describe the same order, so the two
        // have to change together.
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
    // All submeshes share one index buffer, built in a scratch vector whose storage is reused
    // between uploads.
    std::vector<GLuint>& indices = mIndexScratch;
    indices.clear();
    gl.parts.clear();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const auto& sub = mesh.GetIndices(s);
        // The byte offset is taken before this submesh's indices are appended, so it marks where
        // they begin. With submeshes of 6 and 3 indices, the second part starts at 6 * 4 = 24
        // bytes.
        gl.parts.push_back({mesh.GetTopology(s) == MeshTopology::Lines ? GLenum(GL_LINES) : GLenum(GL_TRIANGLES),
                            static_cast<GLsizei>(sub.size()), indices.size() * sizeof(GLuint)});
        for (int index : sub)
        {
            indices.push_back(static_cast<GLuint>(index));
        }
    }
    const GLenum usage = mesh.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // The attribute setup below is recorded in the bound vertex array, so it must be bound before
    // any of those calls.
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), usage);
    const GLsizei stride = VERTEX_FLOATS * sizeof(float);
    // Summing these sizes gives the attribute offsets 0, 3, 6, 8 and 10 floats.
    const int sizes[5] = {3, 3, 2, 2, 4};
    size_t offset = 0;
    for (GLuint attribute = 0; attribute < 5; ++attribute)
    {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, sizes[attribute], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(sizes[attribute]);
    }
    // Per-instance model matrix in attributes 5..8, one column each; instanced draws point them
    // at their placements in the instance stream.
    glBindBuffer(GL_ARRAY_BUFFER, mInstanceVbo);
    // A 4x4 attribute takes four locations. The stride is a whole matrix and column 2, for
    // example, starts 2 * 4 * 4 = 32 bytes into it.
    for (GLuint column = 0; column < 4; ++column)
    {
        glEnableVertexAttribArray(5 + column);
        glVertexAttribPointer(5 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<const void*>(column * 4 * sizeof(float)));
        // A divisor of 1 advances the matrix once per instance instead of once per vertex.
        glVertexAttribDivisor(5 + column, 1);
    }
    // Skinned meshes: four bone indices (as floats) and four weights per vertex in attributes 9 and 10.
    const auto& weights = mesh.GetBoneWeights();
    // Weights count only when there is one set for each vertex. A shorter array would let the GPU
    // read past the end of the bone buffer, so such a mesh is set up as unskinned.
    if (!weights.empty() && weights.size() == vertices.size())
    {
        std::vector<float>& bones = mBoneScratch;
        bones.assign(vertices.size() * 8, 0.0f);
        for (size_t i = 0; i < weights.size(); ++i)
        {
            const BoneWeight& w = weights[i];
            float* b = &bones[i * 8];
            b[0] = static_cast<float>(w.boneIndex0);
            b[1] = static_cast<float>(w.boneIndex1);
            b[2] = static_cast<float>(w.boneIndex2);
            b[3] = static_cast<float>(w.boneIndex3);
            b[4] = w.weight0;
            b[5] = w.weight1;
            b[6] = w.weight2;
            b[7] = w.weight3;
        }
        if (gl.boneVbo == 0)
        {
            glGenBuffers(1, &gl.boneVbo);
        }
        glBindBuffer(GL_ARRAY_BUFFER, gl.boneVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bones.size() * sizeof(float)), bones.data(), usage);
        for (GLuint attribute = 9; attribute < 11; ++attribute)
        {
            glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<const void*>((attribute - 9) * 4 * sizeof(float)));
        }
    }
    else
    {
        // The vertex array may come from an earlier upload of this mesh with bones. Left enabled,
        // these attributes would still read the old bone buffer, whose size need not fit the new
        // vertices.
        glDisableVertexAttribArray(9);
        glDisableVertexAttribArray(10);
    }
    // The index buffer binding belongs to the vertex array, unlike GL_ARRAY_BUFFER. It is made
    // while the array is bound, and the array is unbound next so that later index buffer binds
    // cannot alter it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                 usage);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Marks the copy as current, so Prepare skips the upload until the mesh's count differs again.
    gl.changeCount = mesh.GetChangeCount();
}

// Returns the device copy, uploading first when there is none or the mesh has changed since. The
// result is never null.
GlResources::GlMesh* GlResources::Prepare(const Mesh& mesh)
{
    auto it = mMeshes.find(mesh.GetInstanceId());
    if (it == mMeshes.end() || it->second.changeCount != mesh.GetChangeCount())
    {
        UploadMesh(mesh);
        it = mMeshes.find(mesh.GetInstanceId());
    }
    return &it->second;
}

// An unknown id is ignored. If the mesh is drawn again later, Prepare finds no entry and uploads
// it anew.
void GlResources::ReleaseMesh(std::uint64_t meshId)
{
    auto it = mMeshes.find(meshId);
    if (it == mMeshes.end())
    {
        return;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    if (it->second.boneVbo != 0)
    {
        glDeleteBuffers(1, &it->second.boneVbo);
    }
    mMeshes.erase(it);
}

// ---- Textures and targets ----

void GlResources::UploadTexture(const Texture2D& texture)
{
    if (!texture.IsReadable())
    {
        return; // the CPU copy is gone; the device copy made at Apply stays
    }
    // The entry is created only after the readability test, so an unreadable texture that was
    // never uploaded has no entry. TextureOf relies on this to fall back to white.
    GlTexture& gl = mTextures[texture.GetInstanceId()];
    gl.mipCount = texture.GetMipmapCount();
    if (gl.texture == 0)
    {
        glGenTextures(1, &gl.texture);
    }
    // Pixels are handed over as floats for both formats. For GL_RGBA8 the driver converts them to
    // bytes and clamps them to 0..1, while GL_RGBA32F keeps values outside that range.
    const std::vector<Color> pixels = texture.GetPixels();
    const bool isFloat = texture.GetFormat() == TextureFormat::RGBAFloat;
    const bool mips = texture.GetMipmapCount() > 1;
    glBindTexture(GL_TEXTURE_2D, gl.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, isFloat ? GL_RGBA32F : GL_RGBA8, texture.GetWidth(), texture.GetHeight(), 0, GL_RGBA,
                 GL_FLOAT, pixels.data());
    // The coarser levels are computed on the device from the level just uploaded, so this must
    // follow glTexImage2D.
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

// Builds a framebuffer with a colour texture that can be sampled, plus multisampled buffers when
// samples is above 1. An incomplete framebuffer is logged under name and the target is still
// returned. The caller owns the GL objects and frees them through DestroyTarget.
GlResources::GlTarget GlResources::MakeTarget(int width, int height, int samples, GLenum colorFormat, int depthBits,
                                              const std::string& name)
{
    GlTarget target;
    target.width = width;
    target.height = height;
    target.samples = samples;
    // Requests are rounded to three formats: 32 bits and more give float depth, 24 to 31 give
    // 24-bit depth with stencil, and less gives 16-bit. The format also decides the attachment
    // point, since the packed one fills depth and stencil together.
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
    // With multisampling this framebuffer merely receives the resolved colour, and depth testing
    // happens in the multisampled one, so no depth buffer is spent here.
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
        // Colour and depth use the same sample count and size, since a framebuffer with mixed
        // sample counts is incomplete.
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
    // Creation ends with the default framebuffer bound, whatever was bound before, so a caller in
    // the middle of drawing has to bind its own target afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target;
}

// Finds or makes the framebuffer for a render texture. A changed size or sample count destroys the
// old target along with its picture and builds a new one.
GlResources::GlTarget* GlResources::TargetOf(const RenderTexture& texture)
{
    const RenderTextureDescriptor& d = texture.GetDescriptor();
    // Clamped before the comparison because the stored target holds the clamped count. With 8
    // requested and 4 supported, comparing the raw 8 would rebuild the target on each call.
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
    // Replaces the linear filtering set by MakeTarget with the texture's own filter and wrap
    // modes. Targets have no mip chain, hence false.
    glBindTexture(GL_TEXTURE_2D, target.color);
    SetSampling(texture, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    return &mTargets.emplace(texture.GetInstanceId(), target).first->second;
}

// Changes the base level of textures already on the device, so nothing is uploaded again.
// UploadTexture applies the same limit to those that come later.
void GlResources::SetTextureLimit(int limit)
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
            // The last level stays in use: with a limit of 3, a texture of 2 levels starts at
            // level 1 and one of 10 levels at level 3.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(limit, texture.mipCount - 1));
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// There is a single screen buffer. A request with another size or sample count replaces it, and
// the returned pointer has the same address each time, so earlier holders see the new target.
GlResources::GlTarget* GlResources::ScreenBuffer(int width, int height, int samples)
{
    if (mScreenBuffer.width != width || mScreenBuffer.height != height || mScreenBuffer.samples != samples)
    {
        // Zero before the first request, when there is nothing to destroy.
        if (mScreenBuffer.fbo != 0)
        {
            DestroyTarget(mScreenBuffer);
        }
        mScreenBuffer = MakeTarget(width, height, samples, GL_RGBA8, 24, "screen");
    }
    return &mScreenBuffer;
}

// GL ignores zero names on deletion, so targets without depth or multisampled buffers need no
// tests here. Resetting the struct clears the deleted names, which makes a second call harmless
// and lets fbo != 0 tell whether a target exists.
void GlResources::DestroyTarget(GlTarget& target)
{
    glDeleteFramebuffers(1, &target.fbo);
    glDeleteFramebuffers(1, &target.msFbo);
    glDeleteTextures(1, &target.color);
    const GLuint buffers[3] = {target.depth, target.msColor, target.msDepth};
    glDeleteRenderbuffers(3, buffers);
    target = GlTarget{};
}

// The id alone does not say whether it belongs to an image or a render texture, so both maps are
// searched. An id found in neither is ignored.
void GlResources::ReleaseTexture(std::uint64_t textureId)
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

// Gives the GL name to sample for any texture, with white for null and for kinds it does not know.
// A lookup may upload or create, which resets the 2D texture binding of the active unit and, for a
// new render target, the framebuffer binding. Callers should therefore get the name before making
// the bindings they depend on.
GLuint GlResources::TextureOf(const Texture* texture)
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
        // After the upload attempt there may still be no entry, namely for an unreadable texture
        // without a device copy. An older device copy of an unreadable texture stays in use.
        return it != mTextures.end() ? it->second.texture : mWhiteTexture;
    }
    return mWhiteTexture;
}

// ---- Materials ----

const GlResources::MaterialState& GlResources::MaterialOf(const Material& material, std::uint64_t frame)
{
    // Returns the cached shader inputs of a material and reads its properties again only when its
    // change count differs.
    MaterialState& state = mMaterials[material.GetInstanceId()];
    // Set before the early return, so an unchanged material that is still drawn also counts as
    // used in DropUnusedMaterials.
    state.lastUsedFrame = frame;
    if (state.changeCount == material.GetChangeCount())
    {
        return state;
    }
    state.changeCount = material.GetChangeCount();
    state.features = ClassifyMaterial(material);
    state.color = PropertyColor(material, "_Color", Color::White());
    if ((state.features & GL_FEATURE_TRACK) != 0 && material.HasProperty("_SnowBright"))
    {
        // Track marks take the weather's track colour.
        state.color = material.GetColor("_SnowBright");
        state.color.a = 1.0f;
    }
    if ((state.features & GL_FEATURE_TINTED) != 0)
    {
        // Skier parts: the item's own colour and the outfit's colour where the mesh asks for them, and the whole
        // part's transparency.
        state.ownColor = state.color;
        // Opacity is carried by state.color alone, so the own colour is made opaque. It has to be
        // copied before state.color is overwritten with the outfit's colour.
        state.ownColor.a = 1.0f;
        state.color = material.HasProperty("_SecondaryColor") ? material.GetColor("_SecondaryColor") : Color::White();
        state.color.a = material.HasFloat("_Alpha") ? std::clamp(material.GetFloat("_Alpha"), 0.0f, 1.0f) : 1.0f;
    }
    // The texture, its scale and its offset are all read through this one property name, so they
    // belong to the same slot.
    const char* mainProperty = MainTextureProperty(material);
    const Vector2 scale = material.GetTextureScale(mainProperty);
    const Vector2 offset = material.GetTextureOffset(mainProperty);
    // Packed as scale in x and y, offset in z and w; the terrain layers below use the same order.
    state.mainTexST = Vector4(scale.x, scale.y, offset.x, offset.y);
    state.cutoff = material.HasFloat("_Cutoff") ? material.GetFloat("_Cutoff") : 0.5f;
    if ((state.features & GL_FEATURE_EDITOR_COURSE) != 0)
    {
        const char* names[] = {"_ValidColor", "_InvalidColor", "_MarkerColor", "_SplitColor", "_IceColor"};
        const Color fallbacks[] = {Color(0.1f, 0.4f, 0.9f, 1.0f), Color(0.9f, 0.1f, 0.1f, 1.0f),
                                   Color(1.0f, 1.0f, 1.0f, 0.0f), Color(1.0f, 0.6f, 0.1f, 1.0f),
                                   Color(1.0f, 1.0f, 1.0f, 0.0f)};
        for (int i = 0; i < 5; ++i)
        {
            state.editorColors[i] = PropertyColor(material, names[i], fallbacks[i]);
        }
    }
    if ((state.features & GL_FEATURE_FOCUS) != 0)
    {
        // A missing focus value counts as 0.
        const auto value = [&](const char* name)
        { return material.HasFloat(name) ? material.GetFloat(name) : 0.0f; };
        state.focus =
            Vector4(value("_FocusPosX"), value("_FocusPosY"), value("_InnerRadius"), value("_OuterRadius"));
    }
    // Plain pointers are stored, so the cached state does not keep these textures alive.
    state.mainTexture = material.GetTexture(mainProperty).get();
    state.lightMap = material.GetTexture("_LightMap").get();
    state.control = material.GetTexture("_Control").get();
    state.layers = 0;
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "_Splat" + std::to_string(i);
        state.splats[i] = material.GetTexture(name).get();
        // Layers must be contiguous from 0. With _Splat0, _Splat1 and _Splat3 set, the loop stops
        // at 2 and layers is 2. The remaining slots are cleared because the state is reused and
        // could still hold pointers from before the change.
        if (state.splats[i] == nullptr)
        {
            for (int rest = i; rest < 4; ++rest)
            {
                state.splats[rest] = nullptr;
            }
            break;
        }
        const Vector2 s = material.GetTextureScale(name);
        const Vector2 o = material.GetTextureOffset(name);
        state.splatST[4 * i] = s.x;
        state.splatST[4 * i + 1] = s.y;
        state.splatST[4 * i + 2] = o.x;
        state.splatST[4 * i + 3] = o.y;
        ++state.layers;
    }
    // A terrain material without layers is drawn in its colour.
    if ((state.features & GL_FEATURE_TERRAIN) != 0 && state.layers == 0)
    {
        // Done before the next test, so a terrain material without layers keeps its texture
        // feature, if it has one.
        state.features &= ~GL_FEATURE_TERRAIN;
    }
    if ((state.features & GL_FEATURE_TERRAIN) != 0)
    {
        // The layers stand in for the main texture.
        state.features &= ~GL_FEATURE_TEXTURE;
    }
    return state;
}

// Forgets materials that MaterialOf has not been asked for lately. References it returned for them
// become invalid, so this must not run while draw items still point at them.
void GlResources::DropUnusedMaterials(std::uint64_t frame, std::uint64_t idleFrames)
{
    // An entry last used in frame 10 with 5 idle frames survives frame 15 and goes in frame 16.
    // Adding on the left avoids frame - idleFrames, which would wrap around in the first frames
    // because the counts are unsigned.
    std::erase_if(mMaterials, [&](const auto& entry) { return entry.second.lastUsedFrame + idleFrames < frame; });
}

} // namespace korveld::engine
