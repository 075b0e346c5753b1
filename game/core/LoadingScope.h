#pragma once

#include <string>

namespace korveld
{

class StateService;

/// One use of a named loading category while a controller waits for the server or runs a long step: the
/// translated name is pushed (without progress) on the application's loading state when the scope starts and
/// removed under the same name when it ends, however it ends (also when the waiting task is cancelled). The
/// loading state is looked up at both ends, so a state reset in between does not leave a dangling pointer.
class LoadingScope
{
public:
    /// Pushes `TranslationDB::Get(englishName)`; nothing without a state.
    LoadingScope(StateService* state, const std::string& englishName);
    ~LoadingScope() { End(); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

    /// Removes the category now (once; later calls and the destructor do nothing).
    void End();

private:
    StateService* mState = nullptr;
    std::string mName;
    bool mActive = false;
};

} // namespace korveld
