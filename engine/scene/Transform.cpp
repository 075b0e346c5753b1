/*
 * Keeps a tree of objects in which each transform stores only local values and works out world
 * values by walking up mParent. Nothing is cached, so a change to one node shows in its whole
 * subtree at the next query, at a cost that grows with depth. The tree is held twice, as the
 * upward mParent pointer and as the owning mChildren or scene root list; SetParent changes both
 * together. World setters convert through the parent's rotation or inverse matrix and then write
 * the local fields.
 */
#include "engine/scene/Transform.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cmath>

namespace korveld::engine
{

namespace
{
// Divides out a parent scale component; a zero parent scale leaves the value as it is rather than making it infinite.
float DivideScale(float value, float parent)
{
    return std::fabs(parent) > 1e-12f ? value / parent : value;
}
} // namespace

// A vector does not promise in which order it destroys its elements, so the loop fixes it.
Transform::~Transform()
{
    // Children latest first, mirroring creation.
    while (!mChildren.empty())
    {
        mChildren.pop_back();
    }
}

// Null means a root object that is in no scene, so callers have to check the result before using
// it.
std::vector<std::unique_ptr<GameObject>>* Transform::SiblingList() const
{
    if (mParent != nullptr)
    {
        return &mParent->mChildren;
    }
    Scene* scene = mGameObject->mScene;
    return scene != nullptr ? &scene->mRoots : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    GameObject* self = mGameObject;
    KV_GUARD_VOID(!self->mDestroying, "SetParent: '" + self->GetName() + "' is being destroyed");
    // IsChildOf also counts the transform itself, so this covers parent == this. A cycle would
    // make every walk up mParent endless.
    KV_GUARD_VOID(parent == nullptr || !parent->IsChildOf(this),
                  "SetParent: '" + parent->GetName() + "' lies below '" + self->GetName() + "'; parent not changed");
    KV_GUARD_VOID(parent == nullptr || !parent->mGameObject->mDestroying,
                  "SetParent: new parent '" + parent->GetName() + "' is being destroyed");
    // Returning here keeps the sibling order; going on would move the object to the end of the
    // same list.
    if (parent == mParent)
    {
        return;
    }
    // World values have to be read while mParent still names the old parent, since they are
    // computed through it.
    const Vector3 worldPosition = GetPosition();
    const Quaternion worldRotation = GetRotation();
    const Vector3 worldScale = GetLossyScale();

    auto* from = SiblingList();
    KV_GUARD_VOID(from != nullptr, "SetParent: '" + self->GetName() + "' belongs to no scene");
    auto it = std::find_if(from->begin(), from->end(), [self](const auto& p) { return p.get() == self; });
    KV_GUARD_VOID(it != from->end(), "SetParent: '" + self->GetName() + "' is missing from its siblings");
    // Ownership is taken out before the erase; erasing a filled slot would destroy the object and
    // this transform with it.
    std::unique_ptr<GameObject> owned = std::move(*it);
    from->erase(it);

    Scene* target = parent != nullptr ? parent->mGameObject->mScene : self->mScene;
    mParent = parent;
    if (parent != nullptr)
    {
        parent->mChildren.push_back(std::move(owned));
    }
    else
    {
        target->mRoots.push_back(std::move(owned));
    }
    if (target != self->mScene)
    {
        self->VisitSubtree([target](GameObject& o) { o.mScene = target; });
    }

    if (worldPositionStays)
    {
        // With a world scale of (2, 2, 2) and a parent scale of (4, 1, 0) the local scale becomes
        // (0.5, 2, 2).
        const Vector3 parentScale = parent != nullptr ? parent->GetLossyScale() : Vector3::One();
        mLocalScale = {DivideScale(worldScale.x, parentScale.x), DivideScale(worldScale.y, parentScale.y),
                       DivideScale(worldScale.z, parentScale.z)};
        SetRotation(worldRotation);
        SetPosition(worldPosition);
    }
    // Runs last, so that whatever it sets off sees the final parent, scene and local values.
    SceneManager::Refresh(*self);
}

Transform* Transform::GetRoot() const
{
    const Transform* t = this;
    while (t->mParent != nullptr)
    {
        t = t->mParent;
    }
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(std::size_t index) const
{
    KV_GUARD(index < mChildren.size(), nullptr,
             "GetChild: index " + std::to_string(index) + " out of range for '" + GetName() + "'");
    return mChildren[index]->mTransform;
}

// Zero is also the answer when there is no list or the object is not in it, so it does not prove a
// first place.
int Transform::GetSiblingIndex() const
{
    const auto* list = SiblingList();
    if (list == nullptr)
    {
        return 0;
    }
    for (std::size_t i = 0; i < list->size(); ++i)
    {
        if ((*list)[i].get() == mGameObject)
        {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void Transform::SetSiblingIndex(int index)
{
    auto* list = SiblingList();
    if (list == nullptr || list->empty())
    {
        return;
    }
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from < to)
    {
        // Moving A from 0 to 2 in A B C D rotates the first three slots and gives B C A D.
        std::rotate(list->begin() + from, list->begin() + from + 1, list->begin() + to + 1);
    }
    else if (to < from)
    {
        // Moving D from 3 to 1 in A B C D rotates the last three slots and gives A D B C.
        std::rotate(list->begin() + to, list->begin() + from, list->begin() + from + 1);
    }
}

void Transform::SetAsLastSibling()
{
    const auto* list = SiblingList();
    if (list != nullptr)
    {
        SetSiblingIndex(static_cast<int>(list->size()) - 1);
    }
}

// Empty parts are skipped, so "/Body//Head" equals "Body/Head" and a leading slash does not mean
// the root. There is no backtracking: if two children share a name, only the first one's subtree
// is searched.
Transform* Transform::Find(std::string_view path) const
{
    const Transform* current = this;
    while (!path.empty())
    {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty())
        {
            continue;
        }
        const Transform* next = nullptr;
        for (const auto& child : current->mChildren)
        {
            if (child->GetName() == name)
            {
                next = child->mTransform;
                break;
            }
        }
        if (next == nullptr)
        {
            return nullptr;
        }
        current = next;
    }
    // A path with no names in it, such as "" or "/", never leaves this transform and counts as not
    // found.
    return current == this ? nullptr : const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* parent) const
{
    for (const Transform* t = this; t != nullptr; t = t->mParent)
    {
        if (t == parent)
        {
            return true;
        }
    }
    return false;
}

// The local position is given in the parent's space, so the parent's matrix applies, not this
// object's own.
Vector3 Transform::GetPosition() const
{
    return mParent != nullptr ? mParent->LocalToWorldMatrix().MultiplyPoint3x4(mLocalPosition) : mLocalPosition;
}

void Transform::SetPosition(const Vector3& position)
{
    mLocalPosition = mParent != nullptr ? mParent->WorldToLocalMatrix().MultiplyPoint3x4(position) : position;
}

Quaternion Transform::GetRotation() const
{
    return mParent != nullptr ? mParent->GetRotation() * mLocalRotation : mLocalRotation;
}

void Transform::SetRotation(const Quaternion& rotation)
{
    // Undoes the parent's turn first: under a parent turned 90 degrees about y, a world turn of
    // 120 degrees about y is stored as 30.
    mLocalRotation = mParent != nullptr ? Quaternion::Inverse(mParent->GetRotation()) * rotation : rotation;
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation)
{
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::GetLossyScale() const
{
    Vector3 scale = mLocalScale;
    for (const Transform* t = mParent; t != nullptr; t = t->mParent)
    {
        scale = Vector3::Scale(scale, t->mLocalScale);
    }
    return scale;
}

Matrix4x4 Transform::LocalToWorldMatrix() const
{
    const Matrix4x4 local = Matrix4x4::TRS(mLocalPosition, mLocalRotation, mLocalScale);
    return mParent != nullptr ? mParent->LocalToWorldMatrix() * local : local;
}

Matrix4x4 Transform::WorldToLocalMatrix() const
{
    return LocalToWorldMatrix().Inverse();
}

Vector3 Transform::TransformPoint(const Vector3& point) const
{
    return LocalToWorldMatrix().MultiplyPoint3x4(point);
}

Vector3 Transform::TransformDirection(const Vector3& direction) const
{
    return GetRotation() * direction;
}

Vector3 Transform::TransformVector(const Vector3& vector) const
{
    return LocalToWorldMatrix().MultiplyVector(vector);
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const
{
    return WorldToLocalMatrix().MultiplyPoint3x4(point);
}

Vector3 Transform::InverseTransformDirection(const Vector3& direction) const
{
    return Quaternion::Inverse(GetRotation()) * direction;
}

Vector3 Transform::InverseTransformVector(const Vector3& vector) const
{
    return WorldToLocalMatrix().MultiplyVector(vector);
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp)
{
    const Vector3 direction = target - GetPosition();
    // The limit is on the squared length, so targets nearer than about 0.00001 units leave the
    // rotation alone.
    if (direction.SqrMagnitude() < 1e-10f)
    {
        return;
    }
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::Translate(const Vector3& translation, Space relativeTo)
{
    // Only the rotation is applied, so scale does not stretch the step: (0, 0, 1) moves one world
    // unit even at scale 5.
    const Vector3 delta = relativeTo == Space::Self ? TransformDirection(translation) : translation;
    SetPosition(GetPosition() + delta);
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo)
{
    const Quaternion turn = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self)
    {
        // A turn multiplied on the right acts about the object's own axes; on the left, as below,
        // about the world axes.
        mLocalRotation = mLocalRotation * turn;
    }
    else
    {
        SetRotation(turn * GetRotation());
    }
}

} // namespace korveld::engine
