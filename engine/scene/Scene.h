#pragma once

#include "engine/scene/GameObject.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korveld::engine
{

class SceneManager;

/// A named tree of objects: root objects in order, each owning its children.
///
/// A scene is either loaded into a SceneManager (its objects receive the lifecycle calls and are found by
/// FindFirst/FindAll) or held on its own: a scene that is not loaded is a store of templates whose objects never
/// run (no Awake, no updates) until copied into a loaded scene with Instantiate.
class Scene
{
public:
    explicit Scene(std::string name);
    /// Destroys every object (with OnDisable / OnDestroy when loaded).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& GetName() const { return mName; }
    /// True while the scene is loaded into a SceneManager.
    bool IsLoaded() const { return mManager != nullptr; }
    /// The manager that loaded it, or nullptr.
    SceneManager* GetManager() const { return mManager; }

    /// New active root object at the end of the roots (with just a Transform).
    GameObject* CreateGameObject(std::string name);
    std::size_t RootCount() const { return mRoots.size(); }
    /// Root number `index`, or nullptr when out of range.
    GameObject* GetRoot(std::size_t index) const { return index < mRoots.size() ? mRoots[index].get() : nullptr; }
    std::vector<GameObject*> GetRootGameObjects() const;
    /// First root named `name`, or nullptr.
    GameObject* FindRoot(std::string_view name) const;

    /// First T in this scene, depth-first pre-order over the roots in order (inactive objects only with
    /// includeInactive).
    template <class T> T* FindFirst(bool includeInactive = false) const
    {
        for (const auto& root : mRoots)
        {
            if (T* match = root->GetComponentInChildren<T>(includeInactive))
            {
                return match;
            }
        }
        return nullptr;
    }
    /// Every T in this scene in the same order.
    template <class T> void FindAll(std::vector<T*>& out, bool includeInactive = false) const
    {
        for (const auto& root : mRoots)
        {
            auto part = root->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
    }

    /// One component in the update order (sorted by id); a destroyed or moved one leaves a null entry until the
    /// list is compacted. Internal to the scene layer.
    struct Entry
    {
        ObjectId id = 0;
        Component* component = nullptr;
    };

private:
    friend class SceneManager;
    friend class Transform;
    friend class GameObject;

    std::string mName;
    std::vector<std::unique_ptr<GameObject>> mRoots;
    SceneManager* mManager = nullptr;
    std::vector<Entry> mUpdateList;
    /// Entries added while the list is being walked; merged after the walk.
    std::vector<Entry> mPendingEntries;
    int mWalking = 0;
    bool mHasHoles = false;
};

} // namespace korveld::engine
