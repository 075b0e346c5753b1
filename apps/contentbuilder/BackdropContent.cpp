#include "apps/contentbuilder/BackdropContent.h"

#include "engine/math/PerlinNoise.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace korveld::content
{

using engine::Color;
using engine::Vector3;

namespace
{

constexpr float TWO_PI = 6.28318531f;
/// Steps around the ring and outward from the area.
constexpr int AROUND = 240;
constexpr int OUTWARD = 12;
/// Steps around the ring and rows outward in one drawn piece.
constexpr int SECTOR_STEPS = 10;
constexpr int BAND_ROWS = 6;
/// Distance of the ring's far edge beyond the area's edges, metres.
constexpr float REACH = 9000.0f;
/// Tallest peaks above the area's top, metres.
constexpr float PEAKS = 950.0f;

const Color SNOW(0.94f, 0.95f, 0.98f, 1.0f);
const Color ROCK(0.46f, 0.47f, 0.50f, 1.0f);
const Color WOODS(0.13f, 0.25f, 0.16f, 1.0f);

/// The ground height the backdrop starts from at a point outside the area: the area's edge height nearest to it.
float EdgeHeight(const AreaTerrainSettings& settings, float x, float z)
{
    return AreaHeight(settings, std::clamp(x, 0.0f, settings.sizeX), std::clamp(z, 0.0f, settings.sizeZ));
}

} // namespace

void AddBackdrop(const AreaTerrainSettings& settings, engine::Scene& scene)
{
    const float cx = settings.sizeX * 0.5f;
    const float cz = settings.sizeZ * 0.5f;
    // The inner edge runs just inside the area's edges and a little below its ground, so the backdrop seems to
    // carry the area's slopes on into the valley and the mountains around it.
    const float top = settings.base + settings.drop;
    std::vector<Vector3> grid(static_cast<std::size_t>(AROUND * (OUTWARD + 1)));
    for (int a = 0; a < AROUND; ++a)
    {
        const float angle = TWO_PI * static_cast<float>(a) / static_cast<float>(AROUND);
        const float dx = std::sin(angle);
        const float dz = std::cos(angle);
        // Where the ray from the centre leaves the area's rectangle.
        const float toSide = std::fabs(dx) > 1e-6f ? (cx - 5.0f) / std::fabs(dx) : 1e9f;
        const float toEnd = std::fabs(dz) > 1e-6f ? (cz - 5.0f) / std::fabs(dz) : 1e9f;
        const float inner = std::min(toSide, toEnd);
        for (int r = 0; r <= OUTWARD; ++r)
        {
            const float t = static_cast<float>(r) / static_cast<float>(OUTWARD);
            const float radius = inner + REACH * t * t;
            const float x = cx + dx * radius;
            const float z = cz + dz * radius;
            const float start = EdgeHeight(settings, x, z) - 8.0f;
            // Ridges: broad noise around the ring, sharpened, highest two thirds of the way out.
            const float ridge = 0.5f + 0.5f * engine::PerlinNoise::Noise(angle * 3.1f, t * 2.3f + 0.37f) +
                                0.25f * engine::PerlinNoise::Noise(angle * 9.0f, t * 4.0f + 3.1f);
            const float detail = engine::PerlinNoise::Noise(angle * 11.0f, t * 6.0f + 1.7f);
            // A valley floor first, then the slopes rise to the ridges.
            const float u = std::clamp((t - 0.42f) / 0.45f, 0.0f, 1.0f);
            const float rise = u * u * (3.0f - 2.0f * u);
            // Lower along the area's flanks, highest beyond its top and its foot.
            const float reach = 0.35f + 0.65f * dz * dz;
            const float height =
                start + ((top - start) * (0.6f + 0.4f * reach) + PEAKS * reach * std::max(0.0f, ridge) * ridge) * rise +
                60.0f * detail * rise;
            grid[static_cast<std::size_t>(a * (OUTWARD + 1) + r)] = Vector3(x, r == 0 ? start : height, z);
        }
    }
    // Colours from smooth corner normals (snow, rock and woods blend across the facets); faces keep their own
    // normals, so the mountains stay low-poly like the trees.
    auto index = [](int a, int r) { return ((a + AROUND) % AROUND) * (OUTWARD + 1) + r; };
    std::vector<Vector3> normals(grid.size(), Vector3::Zero());
    std::vector<int> triangles;
    for (int a = 0; a < AROUND; ++a)
    {
        for (int r = 0; r < OUTWARD; ++r)
        {
            const int quad[4] = {index(a, r), index(a, r + 1), index(a + 1, r + 1), index(a + 1, r)};
            for (const auto& tri :
                 {std::array<int, 3>{quad[0], quad[1], quad[2]}, std::array<int, 3>{quad[0], quad[2], quad[3]}})
            {
                const Vector3& p0 = grid[static_cast<std::size_t>(tri[0])];
                Vector3 n = Vector3::Cross(grid[static_cast<std::size_t>(tri[1])] - p0,
                                           grid[static_cast<std::size_t>(tri[2])] - p0);
                if (n.y < 0.0f)
                {
                    n = -n;
                }
                for (const int corner : tri)
                {
                    normals[static_cast<std::size_t>(corner)] += n;
                    triangles.push_back(corner);
                }
            }
        }
    }
    std::vector<Color> colors;
    colors.reserve(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
    {
        normals[i] = normals[i].Normalized();
        const Vector3& p = grid[i];
        // Snow, grey rock where steep, a forested tint on the valley slopes.
        const float steep = std::clamp((0.85f - normals[i].y) / 0.3f, 0.0f, 1.0f);
        const float low = std::clamp((top - p.y) / 300.0f, 0.0f, 1.0f);
        colors.push_back(Color::Lerp(Color::Lerp(SNOW, WOODS, 0.55f * low), ROCK, steep));
    }
    // Pieces of SECTOR_STEPS steps around the ring and BAND_ROWS rows outward, each a mesh of its own with its own
    // bounds, so that a view draws only the pieces in front of it; they share one material.
    auto material = std::make_shared<engine::Material>("Vertex Lit");
    material->SetName("backdrop mountains");
    material->SetMainColor(Color::White());
    engine::GameObject* ring = scene.CreateGameObject("Backdrop");
    constexpr int BANDS = (OUTWARD + BAND_ROWS - 1) / BAND_ROWS;
    std::vector<std::vector<std::size_t>> pieces(static_cast<std::size_t>((AROUND / SECTOR_STEPS + 1) * BANDS));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        // Triangles come two a quad, row by row outward, step by step around.
        const int quad = static_cast<int>(t / 6);
        const int a = quad / OUTWARD;
        const int r = quad % OUTWARD;
        pieces[static_cast<std::size_t>((a / SECTOR_STEPS) * BANDS + r / BAND_ROWS)].push_back(t);
    }
    int count = 0;
    for (const std::vector<std::size_t>& piece : pieces)
    {
        if (piece.empty())
        {
            continue;
        }
        std::vector<Vector3> vertices;
        std::vector<Vector3> faceNormals;
        std::vector<Color> faceColors;
        std::vector<int> faceTriangles;
        for (const std::size_t t : piece)
        {
            const Vector3& p0 = grid[static_cast<std::size_t>(triangles[t])];
            const Vector3& p1 = grid[static_cast<std::size_t>(triangles[t + 1])];
            const Vector3& p2 = grid[static_cast<std::size_t>(triangles[t + 2])];
            Vector3 n = Vector3::Cross(p1 - p0, p2 - p0).Normalized();
            if (n.y < 0.0f)
            {
                n = -n;
            }
            for (std::size_t k = 0; k < 3; ++k)
            {
                faceTriangles.push_back(static_cast<int>(vertices.size()));
                vertices.push_back(grid[static_cast<std::size_t>(triangles[t + k])]);
                faceNormals.push_back(n);
                faceColors.push_back(colors[static_cast<std::size_t>(triangles[t + k])]);
            }
        }
        const std::string name = "backdrop mountains " + std::to_string(count++);
        auto mesh = std::make_shared<engine::Mesh>(name);
        mesh->SetVertices(std::move(vertices));
        (void)mesh->SetNormals(std::move(faceNormals));
        (void)mesh->SetColors(std::move(faceColors));
        (void)mesh->SetTriangles(std::move(faceTriangles));
        mesh->RecalculateBounds();
        engine::GameObject* object = ring->CreateChild(name);
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        auto* renderer = object->AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterial(material);
        renderer->SetShadowCastingMode(engine::ShadowCastingMode::Off);
        // The mountains lie far outside every shadow the area throws: no shadow-map read for their pixels.
        renderer->SetReceiveShadows(false);
    }
}

} // namespace korveld::content
