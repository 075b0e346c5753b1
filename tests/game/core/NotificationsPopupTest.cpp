// The notifications list, its rows and the dialog formatter, on the menu interface the content builder writes,
// with a stand-in notifications controller (build/<preset>/artifacts/ui/popup_notifications.png).

#include "game/core/NotificationsPopup.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/backend/api/INotificationsController.h"
#include "game/core/ControllerManager.h"
#include "game/core/ErrorMessagePopup.h"
#include "game/core/NotificationDialogFormatter.h"
#include "game/core/NotificationOverlay.h"
#include "game/core/StateService.h"
#include "game/model/PlayerItemDB.h"
#include "tests/support/backend/NullBackendService.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{
namespace
{

// The id falls back to the subject, so Make(type, "declined") is later recognised in `Processed`
// as "declined". Two calls with the same subject and no id therefore share one id and are removed
// together.
Notification Make(ENotificationType type, std::string subject, std::string content = "{}", std::string id = "")
{
    Notification n;
    // Has to run before the move below, which leaves `subject` with no dependable text to copy.
    n.Id = id.empty() ? subject : id;
    n.Subject = std::move(subject);
    n.Content = std::move(content);
    n.NotificationType = type;
    n.Code = static_cast<std::int64_t>(type);
    // One fixed instant for every notification, so the row order the tests expect cannot come from
    // the dates. It is kept in UTC; a test that expects local text has to convert it first.
    n.CreationDate = DateTime::FromParts(2026, 3, 14, 9, 26, 0, 0, DateTimeKind::Utc).Value();
    return n;
}

/// The server side of the list: UpdateNotifications fills the player's list from `Server`; processing answers
/// `Succeed` and, on success, removes the notification from both.
class StandInNotifications final : public INotificationsController
{
public:
    void Init(IBackendService*, StateService* state) override { State = state; }
    void OnConfigStateChanged() override {}
    // Answers inside the call, so whoever asked has the result before UpdateNotifications returns.
    // The list is copied whatever `UpdateSucceeds` says, which lets a test combine a failed answer
    // with a filled list.
    void UpdateNotifications(ResultCallback callback) override
    {
        ++Updates;
        State->PlayerState.Notifications = Server;
        callback(UpdateSucceeds, UpdateSucceeds ? "ok" : "listing failed");
    }
    void RefreshNotifications(NotificationsCallback callback) override { callback({}); }
    void ProcessNotification(const Notification* notification, ENotificationAction action,
                             ResultCallback callback) override
    {
        // Recorded ahead of the `Succeed` check, so refused attempts are counted as well. The id
        // is stored as a copy and outlives the notification.
        Processed.emplace_back(notification->Id, action);
        if (!Succeed)
        {
            callback(false, "could not answer the request");
            return;
        }
        // The pointer is the player list's own entry: the id is copied before the list changes.
        const std::string id = notification->Id;
        // Removes every entry with the id, not just the first one found.
        auto drop = [&](std::vector<Notification>& list)
        { std::erase_if(list, [&](const Notification& n) { return n.Id == id; }); };
        // The player's list is a copy of `Server`, so both must lose the entry: left in `Server`,
        // it would return with the next UpdateNotifications. Both are done before the callback,
        // which may rebuild rows from the player's list straight away.
        drop(Server);
        drop(State->PlayerState.Notifications);
        callback(true, "ok");
    }

    // Borrowed from whoever calls Init and null until then; UpdateNotifications and a successful
    // ProcessNotification dereference it unchecked.
    StateService* State = nullptr;
    std::vector<Notification> Server;
    bool Succeed = true;
    bool UpdateSucceeds = true;
    int Updates = 0;
    std::vector<std::pair<std::string, ENotificationAction>> Processed;
};

// Runs the popup inside a complete menu, with this file's controller registered in the
// process-wide ControllerManager. Tests arrange `Server`, `Succeed` and `UpdateSucceeds` on it
// first and then call Open, because opening is what triggers the fetch.
class NotificationsPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(menu.Settle());
        // The menu's bootstrap found no game-server client here; the stand-in controller needs one bound.
        ControllerManager& controllers = ControllerManager::Instance();
        controllers.Init(&manager, &backend, &StateService::Get(), controllers.GetConfigService());
        auto owned = std::make_unique<StandInNotifications>();
        // The raw pointer is taken before ownership moves into the manager; afterwards it is the
        // fixture's way to reach the controller's switches and records.
        controller = owned.get();
        ControllerManager::Instance().Register(std::move(owned));
        // Proves that a lookup by interface yields this very object. If another controller
        // answered, the settings made through `controller` would have no effect on the popup.
        ASSERT_EQ(ControllerManager::GetController<INotificationsController>(), controller);
    }

    // Opens the list through the menu manager and flushes, so that the rows can be inspected on
    // return. With nothing to show, the returned popup has already closed itself, so callers check
    // IsOpen or IsVisible before they touch rows.
    NotificationsPopup* Open()
    {
        auto* popup = manager.OpenPopup<NotificationsPopup>(std::make_shared<NotificationsPopup::Parameters>());
        menu.Flush();
        return popup;
    }

    // Declared ahead of `menu`, so it is built earlier and destroyed later than the menu that runs
    // while it is bound.
    testing::NullBackendService backend;
    MenuTestHost menu;
    // Bound from `menu`, so it has to stay below it in the declaration order.
    MenuManager& manager = menu.Menu();
    StandInNotifications* controller = nullptr;
};

} // namespace

TEST_F(NotificationsPopupTest, RowsShowTheListNewestFirstWithTheirButtons)
{
    // Listed oldest first. The three types cover a sender fixed by the type, a sender read from
    // the content's senderHandle, and content that names no sender.
    controller->Server = {
        Make(ENotificationType::System, "Welcome to the new season"),
        Make(ENotificationType::RequestParticipation, "wants to join Winter Cup", R"({"senderHandle":"Mira"})"),
        Make(ENotificationType::DeclinedParticipation, "declined", "{}"),
    };
    NotificationsPopup* popup = Open();
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(controller->Updates, 1);
    std::vector<NotificationListElement*> rows = popup->Rows();
    ASSERT_EQ(rows.size(), 3u);
    struct Expect
    {
        int id;
        const char* from;
        const char* subject;
        bool deny;
    };
    // The id is the entry's position in the list, and rows run from the back: position 2 comes
    // first, position 0 last. The request for participation is the one row here that offers Deny.
    const Expect expected[] = {
        {2, "From: unknown", "declined", false},
        {1, "From: Mira", "wants to join Winter Cup", true},
        {0, "From: Korveld", "Welcome to the new season", false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(expected[i].subject);
        EXPECT_EQ(rows[i]->Id(), expected[i].id);
        EXPECT_EQ(rows[i]->TextFrom->GetText(), expected[i].from);
        EXPECT_EQ(rows[i]->TextSubject->GetText(), expected[i].subject);
        EXPECT_EQ(rows[i]->ButtonDeny->GetGameObject()->IsActiveSelf(), expected[i].deny);
        // None of the three is a received item, so no row has an icon to show.
        EXPECT_FALSE(rows[i]->ImageIcon->IsEnabled());
    }
    menu.Snapshot("popup_notifications");

    // Deny on the request removes it; the list is rebuilt from what the controller left.
    menu.Drive().Click(*rows[1]->ButtonDeny->GetGameObject());
    menu.Flush();
    ASSERT_EQ(controller->Processed.size(), 1u);
    EXPECT_EQ(controller->Processed[0].first, "wants to join Winter Cup");
    EXPECT_EQ(controller->Processed[0].second, ENotificationAction::Deny);
    // Fetched again because the earlier pointers belong to the rows from before the rebuild.
    // Denying the middle entry leaves two, with "declined" still on top.
    rows = popup->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->TextSubject->GetText(), "declined");

    // OK on the last two empties the list, and the popup closes itself.
    menu.Drive().Click(*rows[0]->ButtonOk->GetGameObject());
    // Lets the rebuild finish before Rows() is read again for the last click; the row just
    // answered must not be the one clicked twice.
    menu.Flush();
    menu.Drive().Click(*popup->Rows()[0]->ButtonOk->GetGameObject());
    menu.Flush();
    EXPECT_EQ(controller->Processed.back().second, ENotificationAction::Remove);
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_TRUE(manager.PopupStack().empty());
}

TEST_F(NotificationsPopupTest, EmptyListClosesAndAFailedActionQueuesItsMessage)
{
    // `Server` is still empty here, so this opening covers the path without any row.
    NotificationsPopup* popup = Open();
    EXPECT_FALSE(popup->IsVisible()) << "nothing pending: closed as soon as the fetch answered";

    controller->Server = {Make(ENotificationType::AdminMessage, "Maintenance tonight")};
    controller->Succeed = false;
    controller->UpdateSucceeds = false; // a failed fetch is logged; the list the player data holds is shown
    popup = Open();
    ASSERT_TRUE(popup->IsOpen());
    menu.Drive().Click(*popup->Rows()[0]->ButtonOk->GetGameObject());
    menu.Flush();
    // The refusal leaves both lists untouched, so the row remains and the user can try again. The
    // controller's own message has to arrive in the error popup unchanged.
    EXPECT_EQ(popup->Rows().size(), 1u) << "the row stays";
    EXPECT_TRUE(manager.IsPopupOpen(typeid(ErrorMessagePopup)));
    EXPECT_EQ(manager.GetPopup<ErrorMessagePopup>()->MessageText->GetText(), "could not answer the request");
}

TEST_F(NotificationsPopupTest, BannerClickOpensTheListAndResumesWithTheNextNotification)
{
    // Gives the popup one row to show; with an empty list it would close itself at once and the
    // pause could not be observed.
    controller->Server = {Make(ENotificationType::System, "first")};
    NotificationOverlay* banner = manager.NotificationOverlay;
    banner->Enqueue(Make(ENotificationType::System, "first"));
    banner->Enqueue(Make(ENotificationType::System, "second"));
    menu.Host().Wait(0.25f); // sliding in
    ASSERT_EQ(banner->MessageText->GetText(), "first");
    // Calls the click handler directly instead of driving a pointer click. It has to pause the
    // banner, set its timer to zero and open the list.
    banner->OnMessageClick();
    menu.Flush();
    EXPECT_TRUE(banner->GetPaused());
    EXPECT_EQ(banner->Timer(), 0.0f);
    auto* popup = manager.GetPopup<NotificationsPopup>();
    ASSERT_TRUE(popup->IsOpen());
    // Long enough for a running banner to move on, so an unchanged text shows that the pause
    // holds.
    menu.Host().Wait(4.0f);
    EXPECT_EQ(banner->MessageText->GetText(), "first") << "paused while the list is open";

    // Closing the list is what lifts the pause; the queue then continues behind the clicked entry.
    popup->Cancel();
    menu.Flush();
    EXPECT_FALSE(banner->GetPaused());
    menu.Host().Wait(0.25f);
    EXPECT_EQ(banner->MessageText->GetText(), "second") << "the clicked one does not come back";
}

TEST_F(NotificationsPopupTest, FormatterTextsButtonsAndIcons)
{
    auto* items = menu.Host().Loop().GetScenes().CreateGameObject("Items")->AddComponent<PlayerItemDB>();
    PlayerItem skis;
    // Id 0 is deliberate test data: a formatter that took 0 for "no item" would fail the "Gold
    // Skis" case below.
    skis.Id = 0;
    skis.Name = "Gold Skis";
    items->Items = {skis};
    // The items were assigned after the component was added, so the lookup has to be built from
    // them by hand.
    items->InitLookup();
    ASSERT_EQ(PlayerItemDB::Get(), items);

    // The expected date text is built from the same instant with the formatter's own helpers. The
    // cases thus hold in any time zone, but they do not pin down the date format itself.
    const Notification any = Make(ENotificationType::System, "s");
    const DateTime local = any.CreationDate.ToLocalTime();
    const std::string when =
        NotificationDialogFormatter::ShortDate(local) + " " + NotificationDialogFormatter::ShortTime(local);
    using A = ENotificationAction;
    struct Case
    {
        Notification notification;
        std::string text, shortText, action1;
        A first, second;
        std::string action2;
    };
    // The three gifts differ in what the content supplies. Item 0 with count 2 gives "2x 'Gold
    // Skis'"; item 99 is not in the catalogue and has no count, giving "1x 'unknown'"; with no id
    // at all, the long text still says "1x 'unknown'" while the short one becomes "You received a
    // new item". Type 250 matches no known type: it gets no dialog text or buttons, and its short
    // text is the subject.
    const Case cases[] = {
        {Make(ENotificationType::AwardedRacePoints, "You won 30 points"), "From Korveld on " + when +
             "\n\nYou won 30 points", "You won 30 points", "Ok", A::Remove, A::None, ""},
        {Make(ENotificationType::RequestParticipation, "wants to join", R"({"senderHandle":"Mira"})"),
         "From Mira on " + when + "\n\nwants to join", "wants to join", "Accept", A::Accept, A::Deny, "Deny"},
        {Make(ENotificationType::ConfirmedParticipation, "joined"), "From unknown on " + when + "\n\njoined", "joined",
         "Ok", A::Remove, A::None, ""},
        {Make(ENotificationType::ReceivedItem, "gift", R"({"itemid":0,"itemcount":2})"),
         "From Korveld on " + when + "\n\nYou received 2x 'Gold Skis'", "You received 2x 'Gold Skis'", "Ok", A::Remove,
         A::None, ""},
        {Make(ENotificationType::ReceivedItem, "gift", R"({"itemid":99})"),
         "From Korveld on " + when + "\n\nYou received 1x 'unknown'", "You received 1x 'unknown'", "Ok", A::Remove,
         A::None, ""},
        {Make(ENotificationType::ReceivedItem, "gift", "{}"), "From Korveld on " + when +
             "\n\nYou received 1x 'unknown'", "You received a new item", "Ok", A::Remove, A::None, ""},
        {Make(static_cast<ENotificationType>(250), "odd"), "", "odd", "", A::None, A::None, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const NotificationDialogFormat format = NotificationDialogFormatter::GetDialogFormat(c.notification);
        EXPECT_EQ(format.MessageText, c.text);
        EXPECT_EQ(format.ActionText1, c.action1);
        EXPECT_EQ(format.Action1, c.first);
        EXPECT_EQ(format.ActionText2, c.action2);
        EXPECT_EQ(format.Action2, c.second);
        EXPECT_EQ(NotificationDialogFormatter::NotificationShortString(c.notification), c.shortText);
    }
    // Only a received item with an id has an icon to ask for; without one nothing is taken or given back.
    EXPECT_EQ(NotificationDialogFormatter::NotificationSprite(cases[5].notification), nullptr);
    // The indices rely on the order of `cases`: 5 is the gift without an id, 0 the race points.
    // Insert new cases at the end or adjust them.
    EXPECT_EQ(NotificationDialogFormatter::NotificationSprite(cases[0].notification), nullptr);
    NotificationDialogFormatter::ReleaseSprite(nullptr);
}

} // namespace korveld::menutest
