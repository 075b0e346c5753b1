/*
 * Shared behaviour of components: reaching the owning object, switching on and off, default
 * copying and finding the scheduler for tasks. Lookups start at mGameObject and answer null or an
 * empty name while it is null.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <typeinfo>

namespace korveld::engine
{

// mListedIn and the lifecycle flags keep their header defaults, so destroying a copy does not
// unlist its source.
Component::Component(const Component& other) : Object(other), mEnabled(other.mEnabled) {}

Component::~Component()
{
    if (mListedIn != nullptr)
    {
        // The subclass part is already gone here, so virtual calls on this component reach only
        // the base versions.
        SceneManager::Unlist(*this);
    }
}

Transform* Component::GetTransform() const
{
    return mGameObject != nullptr ? mGameObject->GetTransform() : nullptr;
}

const std::string& Component::GetName() const
{
    static const std::string none;
    return mGameObject != nullptr ? mGameObject->GetName() : none;
}

void Component::SetEnabled(bool enabled)
{
    if (mEnabled == enabled)
    {
        return;
    }
    mEnabled = enabled;
    if (mGameObject != nullptr)
    {
        SceneManager::RefreshComponent(*this);
    }
}

std::unique_ptr<Component> Component::Clone() const
{
    return nullptr;
}

void Component::RemapReferences(const CloneContext&) {}

std::string Component::TypeName() const
{
    // Gives the dynamic type; the spelling depends on the compiler.
    return typeid(*this).name();
}

Scheduler* Component::FindScheduler(const char* what) const
{
    // Any missing link in this chain ends in the logged error.
    Scene* scene = mGameObject != nullptr ? mGameObject->GetScene() : nullptr;
    SceneManager* manager = scene != nullptr ? scene->GetManager() : nullptr;
    Scheduler* scheduler = manager != nullptr ? manager->GetScheduler() : nullptr;
    if (scheduler == nullptr)
    {
        Log::Error(std::string(what) + ": component of '" + GetName() +
                   "' is not in a loaded scene of a frame loop; task not started");
    }
    return scheduler;
}

} // namespace korveld::engine
