// A collection on the local game server: the seed's "Sample Classics" chosen on the collections overview, a course
// raced from its details page and the finished run uploaded as the race controller sends it; the next look at the
// collection shows the course's first level, the status sentence and the first-level reward done, which the
// server handed out with the run.

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/menu/collections/CollectionDetails.h"
#include "game/menu/collections/Collections.h"
#include "game/menu/competitions/ChallengeElements.h"
#include "tests/game/menu/collections/CollectionRows.h"
#include "tests/game/menu/competitions/CompetitionServerFixture.h"

namespace korveld::menutest
{
namespace
{

using menu::CollectionDetails;
using menu::CollectionEntryElement;
using menu::Collections;
using menu::RewardElement;

/// The reward of "Sample Classics" for one course at level 1.
constexpr int CREATION_POINT = 23;

class CollectionServerTest : public CompetitionServerFixture
{
protected:
    /// The collection's details page as the overview's entry opens it.
    CollectionDetails* OpenCollection()
    {
        Menu.Menu().TransitionTo(typeid(Collections),
                                 std::make_shared<Collections::Parameters>("", ChallengeFlags::Collection));
        Menu.Flush();
        auto* overview = Menu.Find<Collections>();
        EXPECT_TRUE(Menu.RunUntil([&] { return StateService::Get().GameStateData->ChallengeList.Get(
                                                   test::GameClient::SAMPLE_CLASSICS) != nullptr; }));
        Menu.Menu().ClosePopups(); // the first-visit help
        Menu.Flush();
        overview->OnChallengeSelect(test::GameClient::SAMPLE_CLASSICS);
        auto* details = Menu.Find<CollectionDetails>();
        EXPECT_TRUE(Menu.RunUntil([&] { return details->IsOpen(); }));
        Menu.Menu().ClosePopups();
        Menu.Flush();
        return details;
    }
    /// "condition done" or "condition open" per reward line.
    static std::vector<std::string> Rewards(CollectionDetails& details)
    {
        std::vector<std::string> lines;
        const engine::Transform* list = details.RewardsContent->GetTransform();
        for (std::size_t i = 0; i < list->ChildCount(); ++i)
        {
            engine::GameObject* child = list->GetChild(i)->GetGameObject();
            if (child->IsPendingDestroy())
            {
                continue;
            }
            auto* line = child->GetComponent<RewardElement>();
            lines.push_back(line->TextCondition->GetText() + (line->ImageCheckmark->IsActiveSelf() ? " done" : " open"));
        }
        return lines;
    }
};

TEST_F(CollectionServerTest, ARacedCourseReachesItsFirstLevelAndTheRewardComesWithTheRun)
{
    const test::Player player = sClient->Register("collector");
    PlayAs(player);
    OfferSampleCourse(test::GameClient::SAMPLE_DOWNHILL);
    CollectionDetails* details = OpenCollection();
    ASSERT_TRUE(details->IsOpen());
    EXPECT_EQ(details->ChallengeStatusText->GetText(), "You have not started this challenge.");
    std::vector<CollectionEntryElement*> rows = CollectionRows(*details);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->NextLevelText->GetText(), "Reach the finish line!");
    EXPECT_EQ(Rewards(*details), (std::vector<std::string>{"Complete one course open",
                                                           "Reach level 3 on all courses. open"}));

    Click(rows[0]->RowButton);
    ASSERT_TRUE(Menu.RunUntil([&] { return !Host.RaceStarts.empty(); }));
    const RaceMenuStartParameters started = Host.RaceStarts[0];
    EXPECT_EQ(started.ChallengeId, test::GameClient::SAMPLE_CLASSICS);
    EXPECT_EQ(started.ChallengeFlags, ChallengeFlags::Collection);
    EXPECT_EQ(started.TrackData->Id, test::GameClient::SAMPLE_DOWNHILL);

    // A finish slower than the second level's time.
    const std::shared_ptr<ChallengeData> listed =
        StateService::Get().GameStateData->ChallengeList.Get(test::GameClient::SAMPLE_CLASSICS)->ChallengeData;
    const int level2 = listed->Events[0].Level2MinTime;
    ASSERT_GT(level2, 0);
    const int pointsBefore = Holds(player, CREATION_POINT);
    const test::RpcAnswer raced = UploadRun(player, started, level2 + 1500);
    ASSERT_TRUE(raced.Ok()) << raced.Message;
    EXPECT_EQ(Holds(player, CREATION_POINT) - pointsBefore, 1) << "handed out with the run";

    Click(details->ButtonBack);
    details = OpenCollection();
    ASSERT_TRUE(details->IsOpen());
    rows = CollectionRows(*details);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->StateText->GetText(), "1 / 3");
    EXPECT_EQ(rows[0]->NextLevelText->GetText().rfind("Beat ", 0), 0u) << rows[0]->NextLevelText->GetText();
    EXPECT_EQ(details->ChallengeStatusText->GetText(), "You have completed your first course, way to go!");
    EXPECT_EQ(Rewards(*details), (std::vector<std::string>{"Complete one course done",
                                                           "Reach level 3 on all courses. open"}));
    Menu.Snapshot("collection_details_level_reached");

    // The same level again hands out nothing more.
    ASSERT_TRUE(UploadRun(player, started, level2 + 900).Ok());
    EXPECT_EQ(Holds(player, CREATION_POINT) - pointsBefore, 1);
}

} // namespace
} // namespace korveld::menutest
