/*
 * Collects triangles part by part and turns them into one mesh. Quad, Frustum, Box and Ellipsoid
 * all end in Triangle, the one place where vertices are added; it stamps each with the colour,
 * bone and texture coordinate set at that moment, so those setters must come before the shapes
 * they are meant for. TexturedQuad afterwards replaces the coordinates of its own vertices. Build
 * joins the parts into shared vertex arrays with an index list for each, and leaves the builder
 * unchanged, so more can be added and built again.
 */
#include "apps/contentbuilder/ProceduralMesh.h"

#include "engine/math/Quaternion.h"
#include "engine/render/Mesh.h"

#include <cmath>

namespace korveld::content
{

using engine::Vector2;
using engine::Vector3;

namespace
{
constexpr float DEG = 3.14159265358979f / 180.0f;
}

void ProceduralMesh::Triangle(int part, const Vector3& a, const Vector3& b, const Vector3& c)
{
    // `at` throws for a part outside the count given to the constructor; a negative number becomes
    // a huge index and throws too.
    Part& p = mParts.at(static_cast<std::size_t>(part));
    Vector3 n = Vector3::Cross(b - a, c - a).Normalized();
    // A triangle without area has no direction, so it takes the up vector. Its vertices are still
    // added, which keeps the count at three per call.
    if (n == Vector3::Zero())
    {
        n = Vector3::Up();
    }
    for (const Vector3& v : {a, b, c})
    {
        p.positions.push_back(v);
        p.normals.push_back(n);
        p.colors.push_back(mColor);
        p.uvs.push_back(mFixedUv);
        p.bones.push_back(mBone);
    }
}

void ProceduralMesh::TexturedQuad(int part, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    Triangle(part, a, b, c);
    Triangle(part, a, c, d);
    auto& uvs = mParts.at(static_cast<std::size_t>(part)).uvs;
    // The two Triangle calls have just added the last six entries. They are overwritten in the
    // order a, b, c, a, c, d, whatever fixed coordinate was set.
    const std::size_t first = uvs.size() - 6;
    const Vector2 corners[6] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (std::size_t i = 0; i < 6; ++i)
    {
        uvs[first + i] = corners[i];
    }
}

void ProceduralMesh::Quad(int part, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    Triangle(part, a, b, c);
    Triangle(part, a, c, d);
}

void ProceduralMesh::Frustum(int part, const Vector3& centre, int sides, float y0, float r0, float y1, float r1,
                             bool capBottom, float twistDegrees)
{
    auto ring = [&](int i, float y, float r)
    {
        // Angle 0 points along +z and grows towards +x: with 12 sides and no twist, i = 3 is 90
        // degrees and lies at +x.
        const float a = (360.0f * static_cast<float>(i) / static_cast<float>(sides) + twistDegrees) * DEG;
        return centre + Vector3(std::sin(a) * r, y, std::cos(a) * r);
    };
    for (int i = 0; i < sides; ++i)
    {
        const Vector3 b0 = ring(i, y0, r0);
        const Vector3 b1 = ring(i + 1, y0, r0);
        // At a tip the upper ring shrinks to a point, where a quad would contain a triangle
        // without area, so a single triangle is used.
        if (r1 <= 0.0f)
        {
            Triangle(part, b0, centre + Vector3(0.0f, y1, 0.0f), b1);
        }
        else
        {
            Quad(part, b0, ring(i, y1, r1), ring(i + 1, y1, r1), b1);
        }
        if (capBottom)
        {
            Triangle(part, b0, b1, centre + Vector3(0.0f, y0, 0.0f));
        }
    }
}

void ProceduralMesh::Box(int part, const Vector3& centre, const Vector3& half, float yawDegrees)
{
    const engine::Quaternion r = engine::Quaternion::AngleAxis(yawDegrees, Vector3::Up());
    auto corner = [&](float sx, float sy, float sz)
    { return centre + r * Vector3(sx * half.x, sy * half.y, sz * half.z); };
    // The digits give the side along x, y and z, 0 for minus and 1 for plus: c110 is at +x, +y, -z
    // before the turn.
    const Vector3 c000 = corner(-1, -1, -1), c100 = corner(1, -1, -1), c010 = corner(-1, 1, -1),
                  c110 = corner(1, 1, -1);
    const Vector3 c001 = corner(-1, -1, 1), c101 = corner(1, -1, 1), c011 = corner(-1, 1, 1), c111 = corner(1, 1, 1);
    // The corner order of these six quads makes each normal point out of the box; swapping two
    // corners would change its shading.
    Quad(part, c000, c010, c110, c100); // -z
    Quad(part, c101, c111, c011, c001); // +z
    Quad(part, c001, c011, c010, c000); // -x
    Quad(part, c100, c110, c111, c101); // +x
    Quad(part, c010, c011, c111, c110); // +y
    Quad(part, c000, c100, c101, c001); // -y
}

void ProceduralMesh::Ellipsoid(int part, const Vector3& centre, const Vector3& radii, int rings, int sides,
                               float fromHeight)
{
    auto point = [&](int ring, int side)
    {
        // Rings from the top (latitude 90°) to the bottom (-90°).
        const float lat = (90.0f - 180.0f * static_cast<float>(ring) / static_cast<float>(rings)) * DEG;
        // Each ring is turned half a facet against the one above, 30 degrees with 6 sides, so the
        // facets interlock instead of lining up in columns.
        const float lon = (360.0f * static_cast<float>(side) / static_cast<float>(sides) + 180.0f / sides * ring) * DEG;
        return centre + Vector3(std::cos(lat) * std::sin(lon) * radii.x, std::sin(lat) * radii.y,
                                std::cos(lat) * std::cos(lon) * radii.z);
    };
    for (int ring = 0; ring < rings; ++ring)
    {
        const float lowerLat = 1.0f - 2.0f * static_cast<float>(ring + 1) / static_cast<float>(rings);
        // Whole rings are kept or dropped. With 4 rings and a limit of 0, the lower edges are 0.5,
        // 0 and -0.5, so two rings are drawn and the third ends the loop. The small tolerance
        // keeps rounding from losing a ring that ends right on the limit.
        if (lowerLat < fromHeight - 1e-4f)
        {
            break;
        }
        for (int side = 0; side < sides; ++side)
        {
            const Vector3 a = point(ring, side);
            const Vector3 b = point(ring, side + 1);
            const Vector3 c = point(ring + 1, side + 1);
            const Vector3 d = point(ring + 1, side);
            // At the top pole a and b coincide, at the bottom pole c and d, so one triangle fills
            // the facet there.
            if (ring == 0)
            {
                Triangle(part, a, d, c);
            }
            else if (ring == rings - 1)
            {
                Triangle(part, a, d, b);
            }
            else
            {
                Quad(part, a, d, c, b);
            }
        }
    }
}

std::shared_ptr<engine::Mesh> ProceduralMesh::Build(const std::string& name) const
{
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<engine::Color> colors;
    std::vector<engine::BoneWeight> weights;
    std::vector<std::vector<int>> indices(mParts.size());
    for (std::size_t p = 0; p < mParts.size(); ++p)
    {
        const Part& part = mParts[p];
        for (std::size_t i = 0; i < part.positions.size(); ++i)
        {
            const Vector3& v = part.positions[i];
            const Vector3& n = part.normals[i];
            // The index is the vertex's place in the joined array, taken before it is added. Parts
            // of 3 and 6 vertices get indices 0 to 2 and 3 to 8.
            indices[p].push_back(static_cast<int>(positions.size()));
            positions.push_back(v);
            normals.push_back(n);
            colors.push_back(part.colors[i]);
            // One SetBone call makes the whole mesh skinned; vertices added before it carry bone
            // 0.
            if (mSkinned)
            {
                engine::BoneWeight weight;
                weight.boneIndex0 = part.bones[i];
                weights.push_back(weight);
            }
            // Given coordinates, else planar mapping on the plane the face turns to most.
            if (part.uvs[i])
            {
                uvs.push_back(*part.uvs[i]);
            }
            else
            {
                // With scale 0.5, the point (3, 2, 1) maps to (0.5, 1) on a face towards x and to
                // (1.5, 1) on one towards z. The scale is read here, so the last value set applies
                // to the whole mesh.
                uvs.push_back(std::fabs(n.x) > std::fabs(n.z) ? Vector2(v.z, v.y) * mUvScale
                                                              : Vector2(v.x, v.y) * mUvScale);
            }
        }
    }
    auto mesh = std::make_shared<engine::Mesh>(name);
    mesh->SetVertices(std::move(positions));
    (void)mesh->SetNormals(std::move(normals));
    (void)mesh->SetUVs(0, std::move(uvs));
    (void)mesh->SetColors(std::move(colors));
    // The count is set first, so that each sub-mesh exists when its triangles are assigned.
    mesh->SetSubMeshCount(static_cast<int>(mParts.size()));
    for (std::size_t p = 0; p < mParts.size(); ++p)
    {
        (void)mesh->SetTriangles(std::move(indices[p]), static_cast<int>(p));
    }
    if (mSkinned)
    {
        mesh->SetBoneWeights(std::move(weights));
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Follows the order of Build; corners shared by several triangles appear once for each.
std::vector<Vector3> ProceduralMesh::AllVertices() const
{
    std::vector<Vector3> out;
    for (const Part& part : mParts)
    {
        out.insert(out.end(), part.positions.begin(), part.positions.end());
    }
    return out;
}

} // namespace korveld::content
