// The advert texture controller: choosing a source per slot, loading it from the built-in resources, the image
// cache or a loopback download, and releasing it with exact reference counts.
#include "game/backend/controllers/AdController.h"

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "game/core/StateService.h"
#include "game/model/AdDefinitionDB.h"
#include "tests/support/backend/ControllerRig.h"
#include "tests/support/backend/PageServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korveld
{
namespace
{
using engine::LogCapture;
using engine::LogLevel;
using testing::ControllerRig;
using testing::PageServer;

// Sets up one controller and an advert table whose slots 1 to 4 cover the cases the tests need: a
// built-in image, a download bound to one area, a download that is no picture, and a resource that
// does not exist. Members are destroyed in reverse order of declaration, so the rig that owns the
// controller goes before the page server it downloads from; keep mPages declared ahead of mRig.
class AdControllerTest : public ::testing::Test
{
protected:
    AdControllerTest() : mRig(::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
        mAds = mRig.Add(std::make_unique<AdController>(mRig.Environment()));
        mPages.Serve("/ads/board.png", {200, testing::PngText(8, 4), "image/png"});
        mPages.Serve("/ads/broken.png", {200, "not a picture", "image/png"});
        AdDefinitionDB::Get();
        mRig.Adverts->AddEntry(1, "", "", -1, "", "adverts/default_board");
        mRig.Adverts->AddEntry(2, "", "", 0, "", mPages.Url("/ads/board.png"));
        mRig.Adverts->AddEntry(3, "", "", -1, "", mPages.Url("/ads/broken.png"));
        mRig.Adverts->AddEntry(4, "", "", -1, "", "adverts/missing");
        mRig.Resources.missingResources.insert("adverts/missing");
    }

    // A task that does not finish gives no value. That is reported as a failure here, so the false
    // returned in its place cannot make an EXPECT_FALSE(Check(...)) pass unnoticed.
    bool Check(std::vector<std::int32_t> slots, std::int32_t area = 0)
    {
        auto changed = mRig.Run(mAds->CheckForChangedTextures(std::move(slots), "", "", area, "AT"));
        EXPECT_TRUE(changed.has_value());
        return changed.value_or(false);
    }
    // The ASSERT leaves this helper only, not the test that called it, so after a failed
    // preparation the test still runs its remaining lines.
    void Prepare(std::vector<std::int32_t> slots)
    {
        ASSERT_TRUE(mRig.RunToEnd(mAds->PrepareTextures(std::move(slots), "", "", 0, "AT"), 400));
    }
    // Reads the item from the shared game state and not from the controller, which is why a chosen
    // name can still be examined after the images are released.
    AdTextureData::AdTextureItem* Item(std::int32_t slot) { return mRig.State().GameStateData->AdTextures.GetItem(slot); }

    PageServer mPages;
    ControllerRig mRig;
    AdController* mAds = nullptr;
};

TEST_F(AdControllerTest, SourcesAreChosenPerSlotAndChangesReported)
{
    // The frame counter is taken first because an unchanged value afterwards shows that the empty
    // list was answered without running a frame.
    const int frames = mRig.Backend.Frames;
    EXPECT_FALSE(Check({}));
    EXPECT_EQ(mRig.Backend.Frames, frames) << "an empty slot list answers at once";
    EXPECT_TRUE(Check({1, 2}));
    EXPECT_EQ(Item(1)->Name, "adverts/default_board");
    EXPECT_EQ(Item(2)->Name, mPages.Url("/ads/board.png"));
    // The same slots and area choose the same names as before, so nothing counts as changed.
    EXPECT_FALSE(Check({1, 2}));
    // Another area: slot 2's placement no longer matches.
    LogCapture log;
    // Slot 2 is entered for area 0, so asking for area 5 finds no definition. Its name goes from
    // the address to empty, and losing a source is reported as a change just like gaining one.
    EXPECT_TRUE(Check({1, 2}, 5));
    EXPECT_EQ(Item(2)->Name, "");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no ad definition matching search criteria: slot=2"));
}

TEST_F(AdControllerTest, BuiltInImagesHoldOneReferenceFromLoadToRelease)
{
    // Check has to come before Prepare: it stores the chosen name in the slot's item, and Prepare
    // loads from that name.
    ASSERT_TRUE(Check({1, 4}));
    Prepare({1, 4});
    ASSERT_NE(mAds->GetAdSourceImageForSlotId(1), nullptr);
    EXPECT_EQ(mAds->GetAdSourceImageForSlotId(4), nullptr) << "no such resource";
    EXPECT_EQ(mRig.Resources.Refs("adverts/default_board"), 1);
    // A second preparation without release still holds one.
    Prepare({1});
    // Were a second reference kept, the count would be 2 here and the single release below would
    // leave one behind.
    EXPECT_EQ(mRig.Resources.Refs("adverts/default_board"), 1);
    // Slot 99 was never checked and has no image, so releasing must accept slots it does not know.
    mAds->ReleaseTextureSourceImages({1, 4, 99});
    EXPECT_EQ(mAds->GetAdSourceImageForSlotId(1), nullptr);
    EXPECT_TRUE(mRig.Resources.AllReleased());
    EXPECT_EQ(Item(1)->Name, "adverts/default_board") << "the chosen source stays for the next comparison";
    EXPECT_EQ(mPages.Requests().size(), 0u) << "built-in sources are never downloaded";
}

TEST_F(AdControllerTest, DownloadedImagesAreCachedUnderHashedNamesAndReadFromTheCacheAfterwards)
{
    ASSERT_TRUE(Check({2, 3}));
    Prepare({2, 3});
    ASSERT_NE(mAds->GetAdSourceImageForSlotId(2), nullptr);
    // The width matches the 8 by 4 picture served by the fixture, so the bytes were really
    // decoded.
    EXPECT_EQ(mAds->GetAdSourceImageForSlotId(2)->GetWidth(), 8);
    EXPECT_EQ(mAds->GetAdSourceImageForSlotId(3), nullptr) << "bytes that are no picture";
    const std::string address = mPages.Url("/ads/board.png");
    EXPECT_TRUE(mAds->Cache().Contains(address));
    // The status was 200, but a body that does not decode must not enter the cache.
    EXPECT_FALSE(mAds->Cache().Contains(mPages.Url("/ads/broken.png")));
    mAds->ReleaseTextureSourceImages({2, 3});
    EXPECT_EQ(mAds->GetAdSourceImageForSlotId(2), nullptr);

    // No new Check is needed, as releasing the image leaves the slot's chosen name in place.
    Prepare({2});
    EXPECT_NE(mAds->GetAdSourceImageForSlotId(2), nullptr);
    EXPECT_EQ(mPages.Count("/ads/board.png"), 1) << "the second load came from the cache";

    // A damaged cache file is logged and the picture fetched again.
    std::ofstream(mAds->Cache().PathFor(address), std::ios::binary | std::ios::trunc) << "damaged";
    LogCapture log;
    // The damaged file keeps its name, so the cache is tried first. Reading it fails, the error is
    // logged under the hashed file name, and the download count goes from 1 to 2.
    Prepare({2});
    EXPECT_NE(mAds->GetAdSourceImageForSlotId(2), nullptr);
    EXPECT_EQ(mPages.Count("/ads/board.png"), 2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "loading cached file " + ImageCache::FileNameFor(address) +
                                                  " resulted in exception: "));
}

TEST_F(AdControllerTest, FailuresLeaveTheSlotWithoutAPicture)
{
    // This path was never given to the page server, so the request ends in the 404 expected below.
    mRig.Adverts->AddEntry(5, "", "", -1, "", mPages.Url("/ads/gone.png"));
    ASSERT_TRUE(Check({5}));
    LogCapture log;
    // Slot 77 was never checked and has no name to load from. It costs a warning, while the
    // preparation as a whole still runs to its end.
    Prepare({5, 77});
    EXPECT_EQ(mAds->GetAdSourceImageForSlotId(5), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "could not download image " + mPages.Url("/ads/gone.png") + " HTTP 404"));
    EXPECT_TRUE(log.HasLine(LogLevel::Warning, "warning, no texture url for ad slot id 77"));

    EXPECT_TRUE(mAds->CacheGeneratedTextures());
    // The controller already exists when the setting changes, so the value must be read at the
    // call and not remembered from construction.
    mRig.State().AppConfig.Set("CacheGeneratedTextures", "0");
    EXPECT_FALSE(mAds->CacheGeneratedTextures());
}

} // namespace
} // namespace korveld
