#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace korveld::engine
{

class Material;
class Mesh;
class RenderTexture;
class Texture;
class Texture2D;

/// The device copies the GL renderer draws from: meshes (one interleaved vertex buffer and one
/// index buffer each, with the per-instance placement attributes wired to the instance stream),
/// textures, render targets and what it reads of each material. Copies are made on first use and
/// made again when their source changed. Needs the GL context for every call.
class GlResources
{
public:
    /// Interleaved vertex: position 3, normal 3, uv0 2, uv1 2, colour 4 floats.
    static constexpr int VERTEX_FLOATS = 14;

    struct GlMesh
    {
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        /// Bone indices and weights of skinned meshes (0: none).
        GLuint boneVbo = 0;
        std::uint64_t changeCount = 0;
        struct Part
        {
            GLenum mode;
            GLsizei count;
            size_t offset; ///< bytes into the index buffer
        };
        std::vector<Part> parts;
    };
    struct GlTarget
    {
        GLuint fbo = 0;
        GLuint color = 0;
        GLuint depth = 0;
        GLuint msFbo = 0;
        GLuint msColor = 0;
        GLuint msDepth = 0;
        int width = 0;
        int height = 0;
        int samples = 1;
    };
    /// What the GL draws of a material, read again only when the material changed.
    struct MaterialState
    {
        std::uint64_t changeCount = UINT64_MAX;
        std::uint64_t lastUsedFrame = 0;
        /// GlFeature bits of the material.
        uint32_t features = 0;
        /// Terrain layers with a texture, 0..4.
        int layers = 0;
        Color color;
        /// Skier parts: the item's own colour ("_Color"); `color` then holds the outfit's colour and the alpha.
        Color ownColor;
        Vector4 mainTexST;
        float cutoff = 0.5f;
        /// The editor's course: valid, invalid, marker, split and ice colours.
        Color editorColors[5];
        /// The editor's slope overlay: focus x, z, inner and outer radius (no ring with an outer radius of 0).
        Vector4 focus;
        const Texture* mainTexture = nullptr;
        const Texture* lightMap = nullptr;
        const Texture* control = nullptr;
        const Texture* splats[4] = {};
        float splatST[16] = {};
    };

    /// Makes the shared objects (the instance stream and a white texture).
    GlResources();
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    // ---- Meshes ----
    void UploadMesh(const Mesh& mesh);
    /// The device copy of mesh, made or refreshed when its change count moved.
    GlMesh* Prepare(const Mesh& mesh);
    void ReleaseMesh(std::uint64_t meshId);
    /// The buffer per-instance placements are read from (attributes 5..8 of every mesh).
    GLuint InstanceStream() const { return mInstanceVbo; }
    /// Orphans the instance stream with room for at least count placements.
    void ReserveInstances(size_t count);

    // ---- Textures and targets ----
    void UploadTexture(const Texture2D& texture);
    /// The GL texture of a texture or render target; the white texture for none.
    GLuint TextureOf(const Texture* texture);
    GLuint WhiteTexture() const { return mWhiteTexture; }
    /// Mip levels skipped for every mip-mapped texture, 0..3.
    void SetTextureLimit(int limit);
    int GetTextureLimit() const { return mTextureLimit; }
    /// The framebuffers of a render texture, made again when its size or samples changed.
    GlTarget* TargetOf(const RenderTexture& texture);
    void ReleaseTexture(std::uint64_t textureId);
    /// The intermediate buffer of screen renders (multisampled or scaled), made again on change.
    GlTarget* ScreenBuffer(int width, int height, int samples);
    GlTarget MakeTarget(int width, int height, int samples, GLenum colorFormat, int depthBits, const std::string& name);
    void DestroyTarget(GlTarget& target);

    // ---- Materials ----
    /// What to draw of material, marked as used in frame.
    const MaterialState& MaterialOf(const Material& material, std::uint64_t frame);
    /// Forgets materials not drawn for idleFrames frames before frame.
    void DropUnusedMaterials(std::uint64_t frame, std::uint64_t idleFrames);

    /// Samples to use for a requested count: 1..the device's maximum.
    static int ClampSamples(int samples);

private:
    struct GlTexture
    {
        GLuint texture = 0;
        std::uint64_t applyCount = 0;
        int mipCount = 1;
    };

    GLuint mInstanceVbo = 0;
    size_t mInstanceCapacity = 0;
    GLuint mWhiteTexture = 0;
    int mTextureLimit = 0;
    std::map<std::uint64_t, GlMesh> mMeshes;
    std::map<std::uint64_t, GlTexture> mTextures;
    std::map<std::uint64_t, GlTarget> mTargets;
    std::unordered_map<std::uint64_t, MaterialState> mMaterials;
    GlTarget mScreenBuffer;
    /// Vertex, index and bone data of the mesh being uploaded, kept so that meshes changing every frame (tracks,
    /// trails, swinging poles) do not allocate for each upload.
    std::vector<float> mVertexScratch;
    std::vector<GLuint> mIndexScratch;
    std::vector<float> mBoneScratch;
};

} // namespace korveld::engine
