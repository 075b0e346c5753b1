#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Handle.h"

namespace korveld::engine
{

class Collider;
class GameObject;
class Rigidbody;

/// One answer of a ray or sphere query.
struct RaycastHit
{
    /// World point of impact (for sphere casts: the contact point on the surface).
    Vector3 point;
    /// World surface normal at the impact (the face normal of a mesh or terrain triangle), unit length.
    Vector3 normal;
    /// Distance from the ray origin to the impact, metres (for sphere casts: how far the sphere travelled).
    float distance = 0.0f;
    /// The collider hit; reads as absent once that collider is destroyed.
    Handle<Collider> collider;
    /// Instance id of the collider hit (the tie-break of the hit order); 0 for an empty hit.
    std::uint64_t colliderId = 0;
    /// Kind of the collider hit.
    ColliderKind colliderKind = ColliderKind::Box;
    /// Layer of the hit collider's object at the time of the query.
    int layer = 0;
    /// Mesh hits: triangle t of Mesh::GetTriangles() (indices 3t..3t+2). Terrain hits: triangle of the height
    /// grid's layout (see HeightfieldView). -1 for other colliders.
    int triangleIndex = -1;
    /// Weights of the hit triangle's three corners, in index order; they sum to 1. Zero for other colliders.
    Vector3 barycentricCoordinate;
    /// Mesh hits: uv0 interpolated with the barycentric weights (zero without uv0). Terrain hits: the normalised
    /// position on the tile (0..1 along x and z).
    Vector2 textureCoord;
    /// Light-map coordinate: for mesh hits uv1 interpolated as it stands (the course meshes store terrain
    /// light-map coordinates there); for terrain hits the normalised tile position mapped through the tile's
    /// light-map scale-offset. Zero otherwise.
    Vector2 lightmapCoord;

    /// The collider hit, or nullptr (also once destroyed).
    Collider* GetCollider() const { return collider.Get(); }
    /// Its object, or nullptr.
    GameObject* GetGameObject() const;
    /// The rigid body the collider is attached to, or nullptr.
    Rigidbody* GetRigidbody() const;
};

} // namespace korveld::engine
