/*
 * Owns the root objects of one scene, appends new ones and finds them by a linear walk. The
 * destructor empties the list from the back through SceneManager, so that components still get
 * their closing calls.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/SceneManager.h"

namespace korveld::engine
{

Scene::Scene(std::string name) : mName(std::move(name)) {}

Scene::~Scene()
{
    // With a manager, this holds back the freeing of buried objects until the loop is done.
    SceneManager::CallbackScope scope(mManager);
    while (!mRoots.empty())
    {
        GameObject* root = mRoots.back().get();
        if (root->mDestroying)
        {
            // Already on its way out (destroyed by a callback further up): its memory goes when that call ends.
            SceneManager::Bury(mManager, std::move(mRoots.back()));
            mRoots.pop_back();
            continue;
        }
        // Takes the root out of mRoots itself, which is what moves the loop on.
        SceneManager::DestroyImmediate(root);
    }
}

GameObject* Scene::CreateGameObject(std::string name)
{
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    raw->mScene = this;
    mRoots.push_back(std::move(object));
    return raw;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const
{
    std::vector<GameObject*> out;
    out.reserve(mRoots.size());
    for (const auto& root : mRoots)
    {
        out.push_back(root.get());
    }
    return out;
}

GameObject* Scene::FindRoot(std::string_view name) const
{
    for (const auto& root : mRoots)
    {
        if (root->GetName() == name)
        {
            return root.get();
        }
    }
    return nullptr;
}

} // namespace korveld::engine
