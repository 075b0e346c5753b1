#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace korveld::engine
{

class GameObject;

/// Reference frame for Translate and Rotate.
enum class Space
{
    World,
    Self,
};

/// Position, rotation and scale of a GameObject and its place in the hierarchy. Every GameObject has exactly one
/// (its first component); it cannot be removed or copied on its own.
///
/// Local values are relative to the parent; world values are computed from the chain of parents (left-handed,
/// y up, z forward). The parent owns its children; a root belongs to its scene. Children keep their order.
class Transform final : public Component
{
public:
    ~Transform() override;

    // ---- Hierarchy ----

    Transform* GetParent() const { return mParent; }
    /// Moves this object under `parent` (nullptr: a root of its current scene), as the last child. With
    /// `worldPositionStays` the world position, rotation and scale are kept (local values recomputed); otherwise
    /// the local values are kept. Refused (logged) when `parent` is this transform or one of its descendants.
    /// Moving between scenes moves the whole subtree; activation changes fire OnEnable/OnDisable.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    /// The topmost ancestor (this when it is a root).
    Transform* GetRoot() const;
    std::size_t ChildCount() const { return mChildren.size(); }
    /// Child number `index` in order; nullptr (logged) when out of range.
    Transform* GetChild(std::size_t index) const;
    /// Index among the siblings (children of the parent, or roots of the scene).
    int GetSiblingIndex() const;
    /// Moves this object to `index` among its siblings (clamped to the valid range).
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    /// Descendant by path of child names separated by '/' ("Body/Head"); the first match in child order at each
    /// level; nullptr when none.
    Transform* Find(std::string_view path) const;
    /// True when this is `parent` or lies below it.
    bool IsChildOf(const Transform* parent) const;

    // ---- Local values ----

    const Vector3& GetLocalPosition() const { return mLocalPosition; }
    void SetLocalPosition(const Vector3& position) { mLocalPosition = position; }
    const Quaternion& GetLocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(const Quaternion& rotation) { mLocalRotation = rotation; }
    const Vector3& GetLocalScale() const { return mLocalScale; }
    void SetLocalScale(const Vector3& scale) { mLocalScale = scale; }
    /// Local rotation as Euler angles in degrees (0..360).
    Vector3 GetLocalEulerAngles() const { return mLocalRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { mLocalRotation = Quaternion::Euler(degrees); }

    // ---- World values ----

    Vector3 GetPosition() const;
    void SetPosition(const Vector3& position);
    Quaternion GetRotation() const;
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    /// World rotation as Euler angles in degrees (0..360).
    Vector3 GetEulerAngles() const { return GetRotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    /// Approximate world scale: the product of the local scales along the chain (exact without rotated,
    /// non-uniformly scaled parents).
    Vector3 GetLossyScale() const;

    /// World +z, +x and +y of this object (unit vectors).
    Vector3 Forward() const { return GetRotation() * Vector3::Forward(); }
    Vector3 Right() const { return GetRotation() * Vector3::Right(); }
    Vector3 Up() const { return GetRotation() * Vector3::Up(); }
    /// Turns the object so its +z faces `forward` (world), +y towards world up.
    void SetForward(const Vector3& forward) { SetRotation(Quaternion::LookRotation(forward, Vector3::Up())); }

    /// Local space to world space.
    Matrix4x4 LocalToWorldMatrix() const;
    /// World space to local space (inverse of LocalToWorldMatrix).
    Matrix4x4 WorldToLocalMatrix() const;

    /// Local point to world point (scale, rotation and position).
    Vector3 TransformPoint(const Vector3& point) const;
    /// Local direction to world direction (rotation only; length kept).
    Vector3 TransformDirection(const Vector3& direction) const;
    /// Local vector to world vector (scale and rotation, no position).
    Vector3 TransformVector(const Vector3& vector) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    Vector3 InverseTransformVector(const Vector3& vector) const;

    /// Turns +z towards the world point `target` with +y towards `worldUp`; no change when target is the position.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::Up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::Up())
    {
        LookAt(target.GetPosition(), worldUp);
    }
    /// Moves by `translation`, given in world axes or in this object's own axes.
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    /// Rotates by Euler angles (degrees) about this object's own axes or the world axes.
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);

    /// Transforms are never copied on their own (Instantiate copies their values with the object).
    std::unique_ptr<Component> Clone() const override { return nullptr; }
    std::string TypeName() const override { return "Transform"; }

private:
    friend class GameObject;
    friend class Scene;
    friend class SceneManager;

    Transform() = default;

    /// The container this object sits in: the parent's children or the scene's roots.
    std::vector<std::unique_ptr<GameObject>>* SiblingList() const;

    Transform* mParent = nullptr;
    std::vector<std::unique_ptr<GameObject>> mChildren;
    Vector3 mLocalPosition = Vector3::Zero();
    Quaternion mLocalRotation = Quaternion::Identity();
    Vector3 mLocalScale = Vector3::One();
};

} // namespace korveld::engine
