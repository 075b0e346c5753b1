#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/PostProcessProfile.h"

namespace korveld::engine
{

class Mesh;
class Material;
class RenderTexture;
struct RenderSettings;

/// Whether a renderer casts shadows.
enum class ShadowCastingMode
{
    Off,
    On,
    TwoSided,
    ShadowsOnly,
};

/// What a camera clears before drawing.
enum class CameraClearFlags
{
    Skybox,
    SolidColor,
    Depth,
    Nothing,
};

enum class LightType
{
    Directional,
    Point,
    Spot,
};

enum class LightShadows
{
    None,
    Hard,
    Soft,
};

/// One mesh draw of a camera render: a sub-mesh with a material at a world placement. Pointers are
/// valid for the duration of the backend call only.
struct DrawCall
{
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    /// Local-to-world matrix of the drawn object.
    Matrix4x4 localToWorld;
    /// Layer of the drawing object (0..31).
    int layer = 0;
    /// Light-map to sample (-1 = none) and the scale (xy) and offset (zw) applied to uv1 before sampling.
    int lightmapIndex = -1;
    Vector4 lightmapScaleOffset = Vector4(1.0f, 1.0f, 0.0f, 0.0f);
    /// The light map's texels at the vertices are in the mesh's colours (red and green), so it is not read per
    /// pixel (terrain patches do this).
    bool lightmapInVertexColors = false;
    ShadowCastingMode shadowCasting = ShadowCastingMode::On;
    bool receiveShadows = true;
    /// Instance id of the renderer component; 0 for Graphics::DrawMesh.
    std::uint64_t rendererId = 0;
    /// World matrices of the bones of a skinned renderer (empty otherwise), in the renderer's bone order.
    std::vector<Matrix4x4> boneMatrices;
    /// The part of the sub-mesh's index list drawn: from indexStart, indexCount indices (< 0: to the end),
    /// each plus baseVertex. Tiles of one mesh share index lists this way.
    int indexStart = 0;
    int indexCount = -1;
    int baseVertex = 0;
    /// World box of what is drawn when known (culling of shadow casters); an empty box otherwise.
    Bounds worldBounds;
    bool hasWorldBounds = false;
};

/// One instanced draw: the same sub-mesh and material at up to MAX_INSTANCES placements.
struct InstancedDrawCall
{
    /// Largest batch one instanced draw carries; larger requests are split into several draws.
    static constexpr int MAX_INSTANCES = 1023;

    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    std::vector<Matrix4x4> matrices;
    int layer = 0;
    ShadowCastingMode shadowCasting = ShadowCastingMode::On;
    bool receiveShadows = true;
    /// Instance id of the only camera that draws it; 0 = every camera.
    std::uint64_t cameraId = 0;
};

/// The live particles of one particle system for this frame, as camera-facing quads.
struct ParticleDrawCall
{
    /// Instance id of the particle system component.
    std::uint64_t systemId = 0;
    const Material* material = nullptr;
    int layer = 0;
    /// Per particle: world position (xyz) and size in metres (w).
    std::vector<Vector4> positionsAndSizes;
    std::vector<Color> colors;
    /// Degrees about the view axis.
    std::vector<float> rotations;
};

/// Everything about a camera that a backend needs to draw its view.
struct CameraRenderInfo
{
    std::uint64_t cameraId = 0;
    std::string cameraName;
    /// World to view space (view space looks down -z, OpenGL style) and view to clip space.
    Matrix4x4 worldToCamera;
    Matrix4x4 projection;
    Vector3 position;
    bool orthographic = false;
    /// Target texture; none = the screen.
    RenderTexture* target = nullptr;
    /// Pixels of the target the camera draws into.
    Rect pixelRect;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor;
    int cullingMask = -1;
    float depth = 0.0f;
    /// Shader every draw uses instead of its material's (empty = the materials' own).
    std::string replacementShader;
};

/// A light as the backend sees it.
struct LightInfo
{
    std::uint64_t lightId = 0;
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;
    /// World position and forward direction of the light.
    Vector3 position;
    Vector3 direction = Vector3::Forward();
    /// Reach of point and spot lights, metres.
    float range = 10.0f;
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    int cullingMask = -1;
};

/// The scene-wide state of one camera render.
struct RenderEnvironment
{
    const RenderSettings* settings = nullptr;
    std::vector<LightInfo> lights;
    PostProcessState postProcess;
    /// Particle systems on layers the camera sees, drawn after the transparent geometry.
    std::vector<ParticleDrawCall> particles;
};

} // namespace korveld::engine
