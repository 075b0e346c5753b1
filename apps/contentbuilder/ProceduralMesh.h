#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korveld::engine
{
class Mesh;
}

namespace korveld::content
{

/// Builds flat-shaded meshes from triangles, one sub-mesh per part: every triangle gets its own three vertices with
/// the face normal, so low-poly models keep their facets. Texture coordinates come from a planar mapping of the
/// position (metres × uvScale in x–y and z–y) unless given; colours are per part.
class ProceduralMesh
{
public:
    explicit ProceduralMesh(int parts) : mParts(static_cast<std::size_t>(parts)) {}

    /// Colour of the vertices of part `part` added from now on (white until set).
    void SetColor(const engine::Color& color) { mColor = color; }
    /// Skinned meshes: the bone that moves the vertices added from now on (the mesh gets bone weights once set).
    void SetBone(int bone)
    {
        mBone = bone;
        mSkinned = true;
    }
    /// Texture coordinates of the vertices added from now on instead of the planar mapping (none: planar again).
    void SetFixedUv(std::optional<engine::Vector2> uv) { mFixedUv = uv; }
    /// Adds the triangle a, b, c (both faces are drawn, so the order only sets the normal: (b - a) × (c - a)).
    void Triangle(int part, const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c);
    /// Adds the quad a, b, c, d as two triangles (a, b, c) and (a, c, d).
    void Quad(int part, const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
              const engine::Vector3& d);
    /// The quad a (bottom left), b (top left), c (top right), d (bottom right) showing a whole texture: texture
    /// coordinates (0, 0), (0, 1), (1, 1), (1, 0).
    void TexturedQuad(int part, const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
                      const engine::Vector3& d);
    /// A ring-to-ring band around the y axis through `centre`: `sides` facets from radius r0 at height y0 to r1 at
    /// y1 (r1 = 0: a cone), optionally closed at the bottom.
    void Frustum(int part, const engine::Vector3& centre, int sides, float y0, float r0, float y1, float r1,
                 bool capBottom, float twistDegrees = 0.0f);
    /// A box of half-extents `half` around `centre`, rotated by `yawDegrees` about the vertical.
    void Box(int part, const engine::Vector3& centre, const engine::Vector3& half, float yawDegrees = 0.0f);
    /// A low-poly ellipsoid of radii `radii` (`rings` × `sides` facets), only the part above `fromHeight` (in −1..1
    /// of the vertical radius) when given.
    void Ellipsoid(int part, const engine::Vector3& centre, const engine::Vector3& radii, int rings, int sides,
                   float fromHeight = -1.0f);

    /// Planar texture mapping scale, repeats per metre.
    void SetUvScale(float scale) { mUvScale = scale; }
    /// The mesh: parts as sub-meshes in order, normals, uv0 and colours; bounds recomputed.
    std::shared_ptr<engine::Mesh> Build(const std::string& name) const;
    /// Every vertex of every part, for measuring.
    std::vector<engine::Vector3> AllVertices() const;

private:
    struct Part
    {
        std::vector<engine::Vector3> positions;
        std::vector<engine::Vector3> normals;
        std::vector<engine::Color> colors;
        /// Texture coordinates given with the triangle; planar mapping where a vertex has none.
        std::vector<std::optional<engine::Vector2>> uvs;
        std::vector<int> bones;
    };
    std::vector<Part> mParts;
    engine::Color mColor = engine::Color::White();
    float mUvScale = 0.5f;
    int mBone = 0;
    bool mSkinned = false;
    std::optional<engine::Vector2> mFixedUv;
};

} // namespace korveld::content
