#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korveld
{

/// What is loading right now: reference-counted named categories with progress and description, watched by one
/// change callback (the menu's loading overlay). Main thread only; the callback runs synchronously.
class LoadingState
{
public:
    /// One loading category.
    struct Category
    {
        std::string Name;
        /// Registrations not yet removed.
        int ReferenceCounter = 1;
        /// Last reported progress as the reporter gives it (loaders report 0..1).
        float Percent = 0.0f;
        bool HasProgress = false;
        std::string Description;
    };

    /// Registers one use of `name`; an existing category keeps its HasProgress. Calls the change callback.
    void Push(const std::string& name, bool hasProgress);
    /// Ends one use of `name`; unknown names log "could not find loading category" and do not call back.
    void Remove(const std::string& name);
    /// Progress report (argument order of the loaders' progress callbacks); unknown categories are ignored.
    void Update(const std::string& categoryName, const std::string& text, float percent);
    /// Drops every category and calls back.
    void Clear();

    bool IsLoading() const { return !mCategories.empty(); }
    /// Mean Percent of all categories; 0 with none.
    float GetPercent() const;
    /// True when any category shows progress.
    bool HasProgress() const;
    /// Name + " " + Description of the first category; empty with none.
    std::string GetDescription() const;

    /// Sets the single change callback, replacing an earlier one.
    void RegisterLoadingStateChangeCallback(std::function<void()> callback) { mChangeCallback = std::move(callback); }
    const std::function<void()>& GetChangeCallback() const { return mChangeCallback; }
    const std::vector<Category>& GetCategories() const { return mCategories; }

private:
    Category* Find(const std::string& name);
    void Notify() const;

    std::vector<Category> mCategories;
    std::function<void()> mChangeCallback;
};

} // namespace korveld
