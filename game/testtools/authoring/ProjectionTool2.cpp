/*
 * Bakes the images thrown by projectors into new copies of ground textures, texel by texel. For
 * each listed collider, downward rays find the ground height and normal under the texels; each
 * active proxy that a texel faces is then asked for its colour along the line from the proxy to
 * that ground point. The proxy answers by casting a ray of its own at its image quad, and the
 * answers are blended over the source pixels. Source textures are only read: the result goes into
 * a fresh texture, which is kept and, if asked for, saved as a PNG.
 */
#include "game/testtools/authoring/ProjectionTool2.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/testtools/authoring/ProjectionTool.h"
#include "game/testtools/authoring/ToolOutput.h"

#include <algorithm>

namespace korveld
{

using engine::Color;
using engine::Log;
using engine::Texture2D;
using engine::Vector3;

namespace
{

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

void ProjectionProxy::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ProjectionQuad);
    context.Remap(Camera);
}

engine::Color ProjectionProxy::GetPixel(const Vector3& direction)
{
    const engine::Color none(0.0f, 0.0f, 0.0f, 0.0f);
    if (!Active)
    {
        return none;
    }
    // The flag goes up before the lookups, so a missing quad, collider or texture is remembered
    // too and later queries keep answering transparent black without searching again.
    if (!mCached)
    {
        mCached = true;
        if (ProjectionQuad != nullptr)
        {
            mQuadCollider = ProjectionQuad->GetComponent<engine::Collider>();
            const auto* renderer = ProjectionQuad->GetComponent<engine::MeshRenderer>();
            const auto material = renderer != nullptr ? renderer->GetSharedMaterial() : nullptr;
            // The cast leaves null for a main texture of another kind, which then counts as no
            // image.
            mQuadTexture =
                material != nullptr ? std::dynamic_pointer_cast<Texture2D>(material->GetTexture("_MainTex")) : nullptr;
        }
    }
    if (Camera == nullptr || mQuadCollider == nullptr || mQuadTexture == nullptr)
    {
        return none;
    }
    // Kept from the first query: later camera changes are not seen.
    if (!mPlanes)
    {
        mPlanes = Camera->CalculateFrustumPlanes();
    }
    const Vector3 origin = GetTransform()->GetPosition();
    // The point tested is the far end of the ray, RAY_LENGTH out, not the ground point. The
    // camera's volume therefore has to reach 100 m along a direction before that direction can
    // throw anything.
    if (!engine::GeometryUtility::TestPlanesPoint(*mPlanes, origin + direction * RAY_LENGTH))
    {
        return none;
    }
    engine::RaycastHit hit;
    // The quad has to be the first thing the ray meets, so an obstacle in front of it gives
    // transparent black. What lies between the quad and the ground is not looked at here.
    if (!engine::Physics::Raycast(origin, direction, hit, RAY_LENGTH) || hit.collider.Get() != mQuadCollider)
    {
        return none;
    }
    const engine::Vector2 uv = hit.textureCoord;
    if (uv.x < 0.0f || uv.x > 1.0f || uv.y < 0.0f || uv.y > 1.0f)
    {
        return none;
    }
    const engine::Color sample = mQuadTexture->GetPixelBilinear(uv.x, uv.y);
    // The tint's red, green and blue scale the colour, while its alpha and Alpha only scale the
    // opacity: a sample alpha of 0.8 with Alpha 0.5 and an opaque tint gives 0.4.
    return engine::Color(sample.r * Color.r, sample.g * Color.g, sample.b * Color.b, sample.a * Alpha * Color.a);
}

void ProjectionTool2::RemapReferences(const engine::CloneContext& context)
{
    for (engine::Collider*& collider : GroundColliders)
    {
        context.Remap(collider);
    }
}

void ProjectionTool2::Project()
{
    // Cleared before the checks, so a run that stops early leaves no results of the previous one
    // behind.
    mResults.clear();
    if (GroundColliders.empty())
    {
        Log::Error("no ground colliders assigned");
        return;
    }
    const std::vector<ProjectionProxy*> proxies = engine::FindAll<ProjectionProxy>();
    if (proxies.empty())
    {
        Log::Error("no projection proxys found in scene");
        return;
    }
    // The lists may differ in length. With two colliders and three textures, k = 2 has no collider
    // and is skipped; with three colliders and two textures, collider 2 gets a null texture and
    // falls back to its own target texture.
    const std::size_t count = std::max(GroundColliders.size(), SourceTextures.size());
    for (std::size_t k = 0; k < count; ++k)
    {
        engine::Collider* collider = k < GroundColliders.size() ? GroundColliders[k] : nullptr;
        if (collider == nullptr)
        {
            continue;
        }
        auto texture = k < SourceTextures.size() ? SourceTextures[k] : nullptr;
        auto result = ProjectOnColliderTexture(*collider, std::move(texture), proxies);
        if (result != nullptr && SaveAfterProjection)
        {
            SaveResult(*collider, *result);
        }
        mResults.push_back(std::move(result));
    }
}

// Works in three passes over the texels: cast for height and normal, smooth the normals, then
// gather and blend the proxies' colours. The passes share one array layout, so all of them must
// address texels through `index`.
std::shared_ptr<Texture2D> ProjectionTool2::ProjectOnColliderTexture(engine::Collider& collider,
                                                                     std::shared_ptr<Texture2D> texture,
                                                                     const std::vector<ProjectionProxy*>& proxies)
{
    if (texture == nullptr)
    {
        texture = ProjectionTargetTexture(&collider);
    }
    if (texture == nullptr)
    {
        Log::Error("could not get texture for collider " + collider.GetName());
        return nullptr;
    }
    const int w = texture->GetWidth();
    const int h = texture->GetHeight();
    const engine::Bounds bounds = collider.GetBounds();
    const Vector3 lo = bounds.Min();
    const Vector3 hi = bounds.Max();
    // The texture is laid flat over the collider's bounds, columns along x and rows along z. A
    // width of 256 over 512 m gives dx = 2, so column 0 is sampled at its centre, 1 m inside the
    // edge.
    const float dx = (hi.x - lo.x) / static_cast<float>(w);
    const float dz = (hi.z - lo.z) / static_cast<float>(h);
    const auto index = [w](int i, int j) { return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(w); };
    const auto worldX = [&](int i) { return lo.x + dx / 2.0f + dx * static_cast<float>(i); };
    const auto worldZ = [&](int j) { return lo.z + dz / 2.0f + dz * static_cast<float>(j); };

    const std::vector<Color> source = texture->GetPixels();
    Log::Info("got " + std::to_string(source.size()) + " pixels for " + std::to_string(w) + " x " +
              std::to_string(h) + " texture.");

    const std::size_t total = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // A texel whose ray misses keeps height 0 and a zero normal. Its dot product with any
    // direction is 0, so no proxy is asked and the source pixel stays, unless smoothing hands it a
    // neighbour's normal.
    std::vector<float> heights(total, 0.0f);
    std::vector<Vector3> normals(total, Vector3::Zero());
    for (int i = 0; i < w; ++i)
    {
        for (int j = 0; j < h; ++j)
        {
            engine::RaycastHit hit;
            // The ray stops at the first collider of any kind, as the ground is meant to be the top surface.
            if (engine::Physics::Raycast(Vector3(worldX(i), RAY_START_HEIGHT, worldZ(j)), Vector3::Down(), hit,
                                         RAY_LENGTH))
            {
                heights[index(i, j)] = hit.point.y;
                normals[index(i, j)] = hit.normal;
            }
        }
    }
    // In place, so a texel sees the neighbours already smoothed before it.
    for (int i = 1; i <= w - 2; ++i)
    {
        for (int j = 1; j <= h - 2; ++j)
        {
            // Only neighbours with a lower index are averaged in. The outermost rows and columns
            // are not visited and keep the normal from their ray.
            normals[index(i, j)] = (normals[index(i - 1, j - 1)] + normals[index(i - 1, j)] +
                                    normals[index(i, j - 1)] + normals[index(i, j)])
                                       .Normalized();
        }
    }

    std::vector<Color> result(total);
    int changed = 0;
    int samples = 0;
    std::vector<Color> kept;
    for (int i = 0; i < w; ++i)
    {
        for (int j = 0; j < h; ++j)
        {
            const std::size_t at = index(i, j);
            const Vector3 p(worldX(i), heights[at], worldZ(j));
            // A pixel list shorter than width times height reads as transparent black instead of
            // running past its end.
            const Color s = at < source.size() ? source[at] : Color(0.0f, 0.0f, 0.0f, 0.0f);
            // Projected colour is dimmed on dark ground: a black pixel gives 0.5, channels adding
            // up to 0.5 give 0.8, and from about 0.83 upwards the factor stays 1.
            const float lightness = Clamp01(0.6f * (s.r + s.g + s.b) + 0.5f);
            kept.clear();
            for (ProjectionProxy* proxy : proxies)
            {
                if (proxy == nullptr || !proxy->Active)
                {
                    continue;
                }
                // Points from the ground to the projector, so a positive `d` means the ground
                // faces it; GetPixel wants the opposite direction.
                const Vector3 v = (proxy->GetTransform()->GetPosition() - p).Normalized();
                const float d = Vector3::Dot(normals[at], v);
                if (d <= 0.0f)
                {
                    continue;
                }
                Color c = proxy->GetPixel(v * -1.0f);
                if (c.a > 0.0f)
                {
                    ++samples;
                    // Fades the image at grazing angles: full opacity down to d = 0.5, which is 60
                    // degrees off the normal, and half of it at d = 0.25.
                    c.a *= std::min(1.0f, 2.0f * d);
                    kept.push_back(c);
                }
            }
            if (kept.empty())
            {
                result[at] = s;
                continue;
            }
            ++changed;
            Color out(0.0f, 0.0f, 0.0f, 1.0f);
            if (kept.size() == 1)
            {
                const Color& c = kept.front();
                out.r = s.r * (1.0f - c.a) + c.r * c.a * lightness;
                out.g = s.g * (1.0f - c.a) + c.g * c.a * lightness;
                out.b = s.b * (1.0f - c.a) + c.b * c.a * lightness;
            }
            else
            {
                float sumA = 0.0f;
                Color sum(0.0f, 0.0f, 0.0f, 0.0f);
                for (const Color& c : kept)
                {
                    sumA += c.a;
                    sum.r += c.r * c.a * lightness;
                    sum.g += c.g * c.a * lightness;
                    sum.b += c.b * c.a * lightness;
                }
                // Below a total of 1 the ground fills the rest: alphas 0.3 and 0.4 leave it 0.3.
                // From 1 upwards the ground drops out and the division keeps overlaps from
                // overbrightening: 0.8 and 0.7 are weighted 0.8 / 1.5 and 0.7 / 1.5.
                if (sumA < 1.0f)
                {
                    out.r = sum.r + s.r * (1.0f - sumA);
                    out.g = sum.g + s.g * (1.0f - sumA);
                    out.b = sum.b + s.b * (1.0f - sumA);
                }
                else
                {
                    out.r = sum.r / sumA;
                    out.g = sum.g / sumA;
                    out.b = sum.b / sumA;
                }
            }
            result[at] = out;
        }
    }
    auto made = std::make_shared<Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
    (void)made->SetPixels(result);
    made->Apply();
    // The first number counts texels and the second counts proxy contributions, so overlapping
    // projections make the second larger.
    Log::Info("changed " + std::to_string(changed) + " pixels in target texture, pixelcount = " +
              std::to_string(samples));
    return made;
}

// The file is named after the collider, so colliders saved to one folder need different names; a
// later result replaces an earlier one of the same name.
void ProjectionTool2::SaveResult(const engine::Collider& collider, const Texture2D& texture) const
{
    if (const auto saved = ToolOutput::SavePng(OutputFolder, collider.GetName() + "_projected.png", texture); !saved)
    {
        Log::Error("projection not saved: " + saved.Error());
    }
}

} // namespace korveld
