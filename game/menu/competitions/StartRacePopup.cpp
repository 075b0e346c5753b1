/*
 * Offers scoreboard, training and race for the one or two races of an event and reports the choice
 * as event index, race position and action. A click in a panel goes through its OnButtonClick,
 * which adds the panel's position and calls ElementCallback; the overall ranking button enters
 * through OnTotalRanking. Both paths meet in Choose, which closes the popup and then calls the
 * opener. Open stores the opener's callback and index and wires the panels anew, so it has to come
 * before any choice.
 */
#include "game/menu/competitions/StartRacePopup.h"

#include "engine/core/Log.h"
#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"

namespace korveld::menu
{

void StartRacePopup::Setup(MenuManager* menuManager)
{
    Popup::Setup(menuManager);
    BindClick(ButtonOverallRanking, [this] { OnTotalRanking(); });
    // Cancelling bypasses Choose, so the opener's callback is not called and the result is null.
    BindClick(ButtonClose, [this] { Cancel(); });
}

void StartRacePopup::Open(std::shared_ptr<IParameters> parameters)
{
    // Passed on without a move, because own is read from the same pointer below.
    Popup::Open(parameters);
    auto* own = dynamic_cast<Parameters*>(parameters.get());
    if (own == nullptr)
    {
        engine::Log::Error("invalid parameters");
        return;
    }
    mCallback = own->Callback;
    mIndex = own->Index;
    // The number of titles decides the layout: one title hides the second panel and the overall
    // ranking, two show both.
    const bool two = own->Titles.size() >= 2;
    SetObjectActive(Panel2 != nullptr ? Panel2->GetGameObject() : nullptr, two);
    SetObjectActive(OverallRankingObj, two);
    // Both panels share this function; the 0 or 1 given to their Setup tells the races apart.
    auto choose = [this](int combiIndex, EAction action) { ElementCallback(combiIndex, action); };
    if (Panel1 != nullptr)
    {
        Panel1->Setup(own->ShowScoreboard, own->ShowTraining, own->ShowRace,
                      own->Titles.empty() ? std::string() : own->Titles[0], 0, choose);
    }
    if (two && Panel2 != nullptr)
    {
        Panel2->Setup(own->ShowScoreboard, own->ShowTraining, own->ShowRace, own->Titles[1], 1, choose);
    }
}

void StartRacePopup::ElementCallback(int combiIndex, EAction action)
{
    Choose(combiIndex, action);
}

void StartRacePopup::OnTotalRanking()
{
    // For event index 3 the opener receives (3, -1, Scoreboard), whereas the first panel's
    // scoreboard button gives (3, 0, Scoreboard).
    Choose(-1, EAction::Scoreboard);
}

void StartRacePopup::Choose(int combiIndex, EAction action)
{
    // Closed before the opener acts, so the opener may open further popups.
    OptionCallback callback = mCallback;
    // Copied to a local like the callback, so that a new opening during or after Close cannot
    // change what is reported.
    const int index = mIndex;
    Close(std::make_shared<Result>(index, combiIndex, action));
    if (callback)
    {
        callback(index, combiIndex, action);
    }
}

void StartRacePopup::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(Panel1);
    context.Remap(Panel2);
    context.Remap(OverallRankingObj);
    context.Remap(ButtonOverallRanking);
    context.Remap(ButtonClose);
}

void StartRacePopupElement::Awake()
{
    // The listeners reach mCallback at click time, so Setup can replace it for each opening
    // without binding the buttons again.
    BindClick(ButtonScoreboard, [this] { OnButtonClick(static_cast<int>(StartRacePopup::EAction::Scoreboard)); });
    BindClick(ButtonTraining, [this] { OnButtonClick(static_cast<int>(StartRacePopup::EAction::StartTraining)); });
    BindClick(ButtonRace, [this] { OnButtonClick(static_cast<int>(StartRacePopup::EAction::StartRace)); });
}

void StartRacePopupElement::Setup(bool showScoreboard, bool showTraining, bool showRace, const std::string& title,
                                  int combiIndex, std::function<void(int, StartRacePopup::EAction)> callback)
{
    SetInteractable(ButtonScoreboard, showScoreboard);
    SetInteractable(ButtonTraining, showTraining);
    SetInteractable(ButtonRace, showRace);
    SetText(TitleText, title);
    CombiIndex = combiIndex;
    mCallback = std::move(callback);
}

void StartRacePopupElement::OnButtonClick(int action)
{
    // Before the first Setup there is no callback and a press does nothing.
    if (mCallback)
    {
        mCallback(CombiIndex, static_cast<StartRacePopup::EAction>(action));
    }
}

void StartRacePopupElement::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ButtonScoreboard);
    context.Remap(ButtonTraining);
    context.Remap(ButtonRace);
    context.Remap(TitleText);
    context.Remap(Content);
}

} // namespace korveld::menu
