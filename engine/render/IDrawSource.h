#pragma once

#include <array>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderTypes.h"

namespace korveld::engine
{

class Camera;

/// What a camera sees, for draw sources that choose their draws per camera (level of detail and
/// culling).
struct CameraView
{
    const Camera* camera = nullptr;
    Vector3 position;
    /// Unit view direction.
    Vector3 forward = Vector3::Forward();
    /// Planes of the view volume, normals inward (left, right, bottom, top, near, far).
    std::array<Plane, 6> planes{};
    bool orthographic = false;
    /// Vertical field of view in degrees (perspective) or half the view height in metres (orthographic).
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
    /// Height of the camera's viewport, pixels.
    int pixelHeight = 1;
    int cullingMask = -1;

    /// Pixels per metre of something at a distance in metres (for orthographic cameras at any distance).
    float PixelsPerMetre(float distance) const;
};

/// A source of draws asked once per camera render, after the renderers were collected: terrain
/// tiles choosing their level of detail, instanced vegetation, anything that culls for itself.
/// Sources register with the render system and must unregister before they die. Main thread.
class IDrawSource
{
public:
    virtual ~IDrawSource() = default;
    /// Appends this source's draws for the camera (only layers in view.cullingMask are drawn).
    virtual void CollectDraws(const CameraView& view, std::vector<DrawCall>& draws) = 0;
};

} // namespace korveld::engine
