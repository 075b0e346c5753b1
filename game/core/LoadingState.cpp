/*
 * Keeps a list of named loading categories in the order they were first pushed, and calls one
 * callback after each change. Push and Remove must be paired by name, because a category
 * disappears only when its count runs out or Clear is called.
 */
#include "game/core/LoadingState.h"

#include "engine/core/Log.h"

namespace korveld
{

// The pointer goes into the vector, so it is valid only until the next push or erase.
LoadingState::Category* LoadingState::Find(const std::string& name)
{
    for (auto& category : mCategories)
    {
        if (category.Name == name)
        {
            return &category;
        }
    }
    return nullptr;
}

void LoadingState::Notify() const
{
    if (mChangeCallback)
    {
        mChangeCallback();
    }
}

void LoadingState::Push(const std::string& name, bool hasProgress)
{
    if (Category* existing = Find(name))
    {
        // Two pushes of one name give a count of 2; the first Remove lowers it to 1 and the second
        // erases the category.
        existing->ReferenceCounter += 1;
    }
    else
    {
        Category category;
        category.Name = name;
        category.HasProgress = hasProgress;
        mCategories.push_back(std::move(category));
    }
    Notify();
}

void LoadingState::Remove(const std::string& name)
{
    for (auto it = mCategories.begin(); it != mCategories.end(); ++it)
    {
        if (it->Name != name)
        {
            continue;
        }
        if (it->ReferenceCounter <= 1)
        {
            mCategories.erase(it);
        }
        else
        {
            it->ReferenceCounter -= 1;
        }
        Notify();
        // Leaves at once, because the erase has made the iterator invalid and names are unique in
        // the list.
        return;
    }
    engine::Log::Error("could not find loading category");
}

void LoadingState::Update(const std::string& categoryName, const std::string& text, float percent)
{
    Category* category = Find(categoryName);
    if (category == nullptr)
    {
        return;
    }
    category->Percent = percent;
    category->Description = text;
    Notify();
}

void LoadingState::Clear()
{
    mCategories.clear();
    Notify();
}

float LoadingState::GetPercent() const
{
    if (mCategories.empty())
    {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const auto& category : mCategories)
    {
        sum += category.Percent;
    }
    // A category counts once, whatever its reference count, and also when it has no progress: 0.5
    // and 0 give 0.25.
    return sum / static_cast<float>(mCategories.size());
}

bool LoadingState::HasProgress() const
{
    for (const auto& category : mCategories)
    {
        if (category.HasProgress)
        {
            return true;
        }
    }
    return false;
}

std::string LoadingState::GetDescription() const
{
    if (mCategories.empty())
    {
        return {};
    }
    // New categories go to the back, so this is the one that has been loading longest.
    return mCategories.front().Name + " " + mCategories.front().Description;
}

} // namespace korveld
