// The long-text viewer on the menu interface the content builder writes
// (build/<preset>/artifacts/ui/popup_license.png).

#include "game/core/LicensePopup.h"

#include "engine/input/KeyCode.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/LoadingPopup.h"
#include "game/core/PopupTemplates.h"
#include "tests/support/menu/MenuTestHost.h"

#include <gtest/gtest.h>

namespace korveld::menutest
{

// The text is split at line breaks and each line becomes its own child of the scroll content;
// closing removes them again. The popup object itself is reused, which is why the same pointer is
// still read after reopening.
TEST(LicensePopupTest, OneElementPerLineFromTheTopAndNoneLeftAfterClosing)
{
    MenuTestHost menu;
    ASSERT_TRUE(menu.Settle());
    MenuManager& manager = menu.Menu();
    std::string text = "Privacy policy\n";
    for (int i = 1; i <= 30; ++i)
    {
        text += "Paragraph " + std::to_string(i) + "\n";
    }
    text += "The end";
    auto* popup = manager.OpenPopup<LicensePopup>(std::make_shared<LicensePopup::Parameters>(text));
    menu.Flush();
    ASSERT_TRUE(popup->IsOpen());
    // The title, 30 paragraphs and the closing line make 32. With the template as child 0 the
    // lines are children 1 to 32.
    ASSERT_EQ(popup->LineCount(), 32u);
    engine::Transform* content = popup->Content->GetTransform();
    // The first child is the line template.
    EXPECT_EQ(FirstTextIn(*content->GetChild(1)->GetGameObject())->GetText(), "Privacy policy");
    EXPECT_EQ(FirstTextIn(*content->GetChild(32)->GetGameObject())->GetText(), "The end");
    // A normalized position of 1 is the top, so a long text starts at its first line.
    EXPECT_NEAR(popup->Scrollrect->GetVerticalNormalizedPosition(), 1.0f, 1e-3f);
    menu.Snapshot("popup_license");

    menu.Drive().Key(engine::KeyCode::Escape);
    menu.Flush();
    EXPECT_FALSE(popup->IsVisible());
    EXPECT_EQ(popup->LineCount(), 0u);

    // A second text replaces the first; wrong parameters leave the viewer closed.
    manager.OpenPopup<LicensePopup>(std::make_shared<LicensePopup::Parameters>("one\ntwo"));
    menu.Flush();
    EXPECT_EQ(popup->LineCount(), 2u);
    manager.ClosePopups();
    // Opened by type with another popup's parameters, which compiles and can only be rejected at
    // run time.
    manager.OpenPopup(typeid(LicensePopup), std::make_shared<LoadingPopup::Parameters>("x"));
    menu.Flush();
    EXPECT_FALSE(popup->IsVisible());
}

} // namespace korveld::menutest
