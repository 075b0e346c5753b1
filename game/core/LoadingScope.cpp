/*
 * Keeps one loading category pushed for the lifetime of a scope object.
 */
#include "game/core/LoadingScope.h"

#include "game/core/StateService.h"
#include "game/core/TranslationDB.h"

namespace korveld
{

LoadingScope::LoadingScope(StateService* state, const std::string& englishName) : mState(state)
{
    if (mState == nullptr || mState->LoadingState == nullptr)
    {
        return;
    }
    // The translated name is kept, so End removes exactly the name that was pushed.
    mName = TranslationDB::Get(englishName);
    mState->LoadingState->Push(mName, false);
    mActive = true;
}

void LoadingScope::End()
{
    if (!mActive)
    {
        return;
    }
    // Cleared before Remove, whose change callback runs synchronously and could lead back into
    // End.
    mActive = false;
    if (mState != nullptr && mState->LoadingState != nullptr)
    {
        mState->LoadingState->Remove(mName);
    }
}

} // namespace korveld
