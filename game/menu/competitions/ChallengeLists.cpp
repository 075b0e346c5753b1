/*
 * Shows competitions as rows in three kinds of panel and loads them page by page. UpdateList
 * clears a panel, stores the list and awaits the first page; RequestMoreData asks the controller
 * for a range, then reads the records from the stored ChallengeList and gives them to the panel's
 * AddListElement, which picks template and root. Update starts a further page when WantsMore says
 * the view is near its end or has too few rows. The list pointer, next offset, end flag and
 * waiting flag in the base class steer this loop. A click on a row returns its challenge id
 * through the select callback.
 */
#include "game/menu/competitions/ChallengeLists.h"

#include "engine/scene/CloneContext.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/backend/api/IChallengesController.h"
#include "game/core/ControllerManager.h"
#include "game/core/PopupTemplates.h"
#include "game/core/TranslationDB.h"
#include "game/menu/MenuBinding.h"
#include "game/menu/MenuPopup.h"
#include "game/menu/competitions/ChallengeTexts.h"
#include "game/menu/competitions/CornerGradient.h"
#include "game/model/ChallengeList.h"

namespace korveld::menu
{

namespace
{
constexpr float SCROLL_BOTTOM = 0.001f;

// An empty name switches the image off; otherwise it is switched on again, since an earlier fill
// may have disabled it.
void ShowSprite(engine::Image* image, const std::string& sprite)
{
    if (image == nullptr)
    {
        return;
    }
    if (sprite.empty())
    {
        image->SetEnabled(false);
        return;
    }
    image->SetEnabled(true);
    image->SetSpritePath(sprite);
}

// Splits entries between the current and finished views; Finished and Closed both belong to the
// latter.
bool IsCurrent(ChallengeState state)
{
    return state == ChallengeState::Upcoming || state == ChallengeState::Active;
}
} // namespace

// ---- ChallengeListElement ----

void ChallengeListElement::SetData(const std::string& name, const std::string& date, const std::string& creator,
                                   bool isPublic, bool hasJoined, ChallengeFlags flags, bool isParticipating,
                                   ChallengeState state, const std::string& challengeId, SelectCallback selectCallback)
{
    SetText(ChallengeNameText, name);
    SetText(NextDateText, date);
    SetText(CreatorText, TranslationDB::Get("by") + " " + creator);
    if (ParticipatingIcon != nullptr)
    {
        ShowSprite(ParticipatingIcon, isParticipating ? ImageParticipating : ImageNotParticipating);
    }
    if (PublicPrivateIcon != nullptr)
    {
        // Public wins over joined: hasJoined only chooses between the two pictures of a private
        // competition.
        ShowSprite(PublicPrivateIcon, isPublic ? ImagePublic : hasJoined ? ImagePrivateJoined : ImagePrivate);
    }
    if (FlagsIcon != nullptr)
    {
        switch (flags)
        {
        case ChallengeFlags::None:
            FlagsIcon->SetEnabled(false);
            break;
        case ChallengeFlags::CommunityFeatured:
            ShowSprite(FlagsIcon, ImageCommunity);
            break;
        case ChallengeFlags::CommunityCup:
            ShowSprite(FlagsIcon, ImageCommunityCup);
            break;
        case ChallengeFlags::OfficialRegular:
            ShowSprite(FlagsIcon, ImageOfficial);
            break;
        case ChallengeFlags::OfficialCup:
            ShowSprite(FlagsIcon, ImageOfficialCup);
            break;
        default:
            break; // collections and tutorials keep the template's icon
        }
    }
    // Only the two official kinds get a caption; for the others the text is emptied, which also
    // removes one left by an earlier fill.
    SetText(FlagsText, flags == ChallengeFlags::OfficialRegular ? TranslationDB::Get("Official Competition")
                       : flags == ChallengeFlags::OfficialCup   ? TranslationDB::Get("Official Cup")
                                                                : std::string());
    if (Gradient != nullptr)
    {
        const engine::Color white = engine::Color::White();
        // The style decides which corner carries the state colour: top right for List, bottom left
        // otherwise. For upcoming and active entries the corner not chosen keeps its colour.
        const bool list = ElementStyle == EStyle::List;
        switch (state)
        {
        // Blends from the future colour to the active one. The conditional yields the corner
        // itself, so the assignment writes into the gradient.
        case ChallengeState::Upcoming:
            (list ? Gradient->TopRight : Gradient->BottomLeft) = ColorFuture;
            Gradient->BottomRight = ColorActive;
            break;
        case ChallengeState::Active:
            (list ? Gradient->TopRight : Gradient->BottomLeft) = ColorActive;
            Gradient->BottomRight = ColorActive;
            break;
        case ChallengeState::Finished:
            Gradient->TopRight = ColorFinished;
            Gradient->BottomRight = ColorFinished;
            if (!list)
            {
                Gradient->BottomLeft = ColorFinished;
            }
            break;
        // Differs from Finished only in the white top right corner.
        case ChallengeState::Closed:
            Gradient->TopRight = white;
            Gradient->BottomRight = ColorFinished;
            if (!list)
            {
                Gradient->BottomLeft = ColorFinished;
            }
            break;
        }
        Gradient->Apply();
    }
    mChallengeId = challengeId;
    mSelectCallback = std::move(selectCallback);
    // Bound once; OnSelect reads the id and callback at click time, so refilling the row needs no
    // new binding.
    if (!mBound)
    {
        mBound = true;
        BindClick(ElementSelectButton, [this] { OnSelect(); });
    }
}

void ChallengeListElement::OnSelect()
{
    if (mSelectCallback)
    {
        mSelectCallback(mChallengeId);
    }
}

void ChallengeListElement::RemapReferences(const engine::CloneContext& context)
{
    for (auto* field : {&ChallengeNameText, &NextDateText, &CreatorText, &FlagsText})
    {
        context.Remap(*field);
    }
    for (auto* field : {&PublicPrivateIcon, &FlagsIcon, &ParticipatingIcon})
    {
        context.Remap(*field);
    }
    context.Remap(ElementSelectButton);
    context.Remap(Gradient);
}

// ---- ChallengePanelElementBase ----

void ChallengePanelElementBase::Clear()
{
    // Without a list, Update and RequestMoreData do nothing until the next UpdateList.
    mChallengeList = nullptr;
    mLastOffset = 0;
    mReachedEnd = false;
    mWaitingForRequest = false;
}

void ChallengePanelElementBase::SetActive(bool active)
{
    GetGameObject()->SetActive(active);
}

// Keeps the pointer and does not copy the list, so the list must stay alive until the panel is
// cleared or given another. The first page is awaited, so its rows exist when the caller resumes.
engine::Task<void> ChallengePanelElementBase::UpdateList(ChallengeList* challengeList)
{
    Clear();
    mChallengeList = challengeList;
    co_await RequestMoreData();
}

// Loads one page and adds its rows. Returns at once without a list, with an empty list, after the
// end was reached or while another request is waiting.
engine::Task<void> ChallengePanelElementBase::RequestMoreData()
{
    if (mChallengeList == nullptr || mChallengeList->Count() == 0 || mReachedEnd || mWaitingForRequest)
    {
        co_return;
    }
    auto* controller = ControllerManager::GetController<IChallengesController>();
    if (controller == nullptr)
    {
        co_return;
    }
    // Set before the wait so that Update does not start a second request for the same range.
    mWaitingForRequest = true;
    // The first page is sized to fill the view, later ones use REQUEST_COUNT. If these were 10 and
    // 5, the pages would start at 0, 10 and 15.
    const int count = mLastOffset == 0 ? VisibleElementCount : REQUEST_COUNT;
    const int offset = mLastOffset;
    // The reply is not read: entries whose record did not arrive get no row.
    (void)co_await controller->GetChallenges(offset, count);
    // Read again after the wait, because the panel may have been cleared in the meantime.
    ChallengeList* list = mChallengeList;
    if (list == nullptr)
    {
        // Cleared while the page was on its way; the next UpdateList starts again.
        mWaitingForRequest = false;
        co_return;
    }
    // With offset 10 and count 5, a list of 12 ends here. A list of exactly 15 does not: the next
    // call, at offset 15, adds no rows and sets the flag then.
    if (list->Count() < offset + count)
    {
        mReachedEnd = true;
    }
    for (int i = offset; i < list->Count(); ++i)
    {
        const ChallengeList::Entry* entry = list->Get(i);
        if (entry != nullptr && entry->ChallengeData != nullptr)
        {
            AddListElement(*entry->ChallengeData);
        }
        // The list can be longer than this page; at offset 10 and count 5 the loop stops after
        // index 14.
        if (i + 1 >= offset + count)
        {
            break;
        }
    }
    mWaitingForRequest = false;
    // Moves on by the full page even when some entries got no row, so those are not requested
    // again.
    mLastOffset = offset + count;
}

// Repeats the checks of RequestMoreData so that no task is started only to end at once, and adds
// WantsMore, which each kind of panel answers for itself.
void ChallengePanelElementBase::Update()
{
    if (!mWaitingForRequest && mChallengeList != nullptr && mChallengeList->Count() > 0 && !mReachedEnd &&
        WantsMore())
    {
        StartTask(RequestMoreData());
    }
}

// Maps a record to a row: the date text receives the state's name, and Allowed serves as
// hasJoined, so it selects the picture of a private competition.
void ChallengePanelElementBase::Fill(ChallengeListElement& row, const ChallengeData& data) const
{
    row.SetData(data.Name, ChallengeTexts::StateName(data.State), data.CreatorUserName,
                data.Admission == ChallengeAdmissionType::Public, data.Allowed, data.Flags, data.IsParticipating,
                data.State, data.Id, mSelectCallback);
}

// Returns null if the template or root is missing, or if the new row has no ChallengeListElement;
// callers check this before Fill.
ChallengeListElement* ChallengePanelElementBase::MakeRow(engine::GameObject* rowTemplate, engine::RectTransform* root)
{
    if (rowTemplate == nullptr || root == nullptr)
    {
        return nullptr;
    }
    engine::GameObject* row = InstantiateFromTemplate(*rowTemplate, *root);
    row->SetActive(true);
    return row->GetComponent<ChallengeListElement>();
}

int ChallengePanelElementBase::RowCount(const engine::RectTransform* root)
{
    if (root == nullptr)
    {
        return 0;
    }
    int count = 0;
    const engine::Transform* transform = root->GetTransform();
    for (std::size_t i = 0; i < transform->ChildCount(); ++i)
    {
        // Rows marked for destruction can still hang under the root, so they are skipped;
        // otherwise a list just cleared would still count its old rows.
        if (!transform->GetChild(i)->GetGameObject()->IsPendingDestroy())
        {
            ++count;
        }
    }
    return count;
}

void ChallengePanelElementBase::DestroyRows(engine::RectTransform* root)
{
    if (root != nullptr)
    {
        ClearChildren(*root);
    }
}

// A missing scroll area counts as not at the bottom, which leaves WantsMore to decide by the
// number of rows.
bool ChallengePanelElementBase::AtBottom(engine::ScrollRect* scroll)
{
    return scroll != nullptr && scroll->GetVerticalNormalizedPosition() <= SCROLL_BOTTOM;
}

// ---- Panels with a finished view ----

void ChallengePanelElementWithFinished::Awake()
{
    BindClick(ViewButton, [this] { OnViewButtonClick(); });
}

void ChallengePanelElementWithFinished::Clear()
{
    ChallengePanelElementBase::Clear();
    DestroyRows(FinishedRoot);
}

void ChallengePanelElementWithFinished::SetActive(bool active)
{
    ChallengePanelElementBase::SetActive(active);
    // Showing the panel always returns it to the current view; hiding it leaves the chosen view
    // alone.
    if (active)
    {
        mViewFinished = false;
        ViewFinished(false);
    }
}

engine::Task<void> ChallengePanelElementWithFinished::UpdateList(ChallengeList* challengeList)
{
    co_await ChallengePanelElementBase::UpdateList(challengeList);
    // Checked after the first page has arrived, as the row counts mean nothing before that.
    UpdateNotAvailable();
}

// Switches the lists and the button's caption, which names the view a click leads to: "Active
// Competitions" while the finished ones show. UpdateNotAvailable reads mViewFinished and not the
// argument, so set that field first, as both callers do.
void ChallengePanelElementWithFinished::ViewFinished(bool enable)
{
    SetObjectActive(FinishedScroll != nullptr ? FinishedScroll->GetGameObject() : nullptr, enable);
    ShowCurrentView(!enable);
    SetText(ButtonPrevText, TranslationDB::Get(enable ? "Active Competitions" : "Finished Competitions"));
    UpdateNotAvailable();
}

void ChallengePanelElementWithFinished::OnViewButtonClick()
{
    mViewFinished = !mViewFinished;
    ViewFinished(mViewFinished);
}

// Judges only the view on screen, so the notice can show for finished entries while current ones
// exist.
void ChallengePanelElementWithFinished::UpdateNotAvailable()
{
    SetObjectActive(TextNotAvailable, mViewFinished ? FinishedCount() == 0 : CurrentCount() == 0);
}

void ChallengePanelElementWithFinished::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(FinishedRoot);
    context.Remap(FinishedScroll);
    context.Remap(TextNotAvailable);
    context.Remap(ButtonPrevText);
    context.Remap(ViewButton);
}

// ---- Featured ----

void ChallengePanelElementFeatured::Clear()
{
    ChallengePanelElementWithFinished::Clear();
    DestroyRows(CurrentRoot);
}

// Current entries get a row only until CupCount reaches MAX_CURRENT, and those beyond it are
// dropped. Finished entries have no such limit.
void ChallengePanelElementFeatured::AddListElement(const ChallengeData& data)
{
    ChallengeListElement* row = nullptr;
    if (IsCurrent(data.State))
    {
        if (CupCount() >= MAX_CURRENT)
        {
            return;
        }
        row = MakeRow(FeaturedTemplate, CurrentRoot);
    }
    else
    {
        row = MakeRow(FeaturedTemplate, FinishedRoot);
    }
    if (row != nullptr)
    {
        Fill(*row, data);
    }
}

void ChallengePanelElementFeatured::ShowCurrentView(bool show)
{
    SetObjectActive(CurrentRoot != nullptr ? CurrentRoot->GetGameObject() : nullptr, show);
}

bool ChallengePanelElementFeatured::WantsMore() const
{
    // Counts finished rows only, so pages keep loading, even while the current view is shown,
    // until enough finished entries are found or the list ends.
    return AtBottom(FinishedScroll) || FinishedCount() < VisibleElementCount;
}

void ChallengePanelElementFeatured::RemapReferences(const engine::CloneContext& context)
{
    // The shared part handles the finished list, notice and view button; an override that left it
    // out would skip those fields.
    ChallengePanelElementWithFinished::RemapReferences(context);
    context.Remap(FeaturedTemplate);
    context.Remap(CurrentRoot);
}

// ---- Official ----

void ChallengePanelElementOfficial::Clear()
{
    ChallengePanelElementWithFinished::Clear();
    DestroyRows(CupRoot);
    DestroyRows(ChallengeRoot);
}

void ChallengePanelElementOfficial::AddListElement(const ChallengeData& data)
{
    ChallengeListElement* row = nullptr;
    if (IsCurrent(data.State))
    {
        // The first current cup takes the featured template in CupRoot. A second one finds
        // CupCount above 0 and becomes an ordinary row in ChallengeRoot, like current entries that
        // are not cups.
        row = data.Flags == ChallengeFlags::OfficialCup && CupCount() == 0 ? MakeRow(FeaturedTemplate, CupRoot)
                                                                          : MakeRow(ListTemplate, ChallengeRoot);
    }
    else
    {
        row = MakeRow(ListTemplate, FinishedRoot);
    }
    if (row != nullptr)
    {
        Fill(*row, data);
    }
}

void ChallengePanelElementOfficial::ShowCurrentView(bool show)
{
    SetObjectActive(CurrentView, show);
}

bool ChallengePanelElementOfficial::WantsMore() const
{
    // Rows of both views count together here, so a full set of current entries is enough to stop
    // loading until the finished list is scrolled to its bottom.
    return AtBottom(FinishedScroll) || CupCount() + ChallengeCount() + FinishedCount() < VisibleElementCount;
}

void ChallengePanelElementOfficial::RemapReferences(const engine::CloneContext& context)
{
    ChallengePanelElementWithFinished::RemapReferences(context);
    context.Remap(FeaturedTemplate);
    context.Remap(ListTemplate);
    context.Remap(CupRoot);
    context.Remap(ChallengeRoot);
    context.Remap(CurrentView);
}

// ---- Public ----

void ChallengePanelElementPublic::Clear()
{
    ChallengePanelElementBase::Clear();
    DestroyRows(ListRoot);
}

// Makes no split by state: current and finished entries share one list in the order they are
// loaded.
void ChallengePanelElementPublic::AddListElement(const ChallengeData& data)
{
    if (ChallengeListElement* row = MakeRow(ListTemplate, ListRoot))
    {
        Fill(*row, data);
    }
}

bool ChallengePanelElementPublic::WantsMore() const
{
    return AtBottom(ListScroll) || RowTotal() < VisibleElementCount;
}

void ChallengePanelElementPublic::RemapReferences(const engine::CloneContext& context)
{
    context.Remap(ListTemplate);
    context.Remap(ListRoot);
    context.Remap(ListScroll);
}

} // namespace korveld::menu
