#include "game/world/LiftRopeAttachment.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/scene/Transform.h"
#include "tests/engine/render/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::LogLevel;
using engine::Vector3;

TEST(LiftRopeAttachmentTest, AStationStandsOnTheGroundRaisedByHalfItsModelsHeight)
{
    engine::test::RenderFixture render;
    // A mast whose model (a child, 6 m tall around its pivot) is the first mesh renderer below it.
    engine::GameObject* mast = render.MakeObject("mast");
    auto* attachment = mast->AddComponent<LiftRopeAttachment>();
    auto* model = render.MakeDrawable("model", std::make_shared<engine::Material>());
    model->GetTransform()->SetParent(mast->GetTransform(), false);
    model->GetTransform()->SetLocalScale(Vector3(1, 6, 1));
    engine::LogCapture log;
    attachment->SetPosition(Vector3(10, 100, 20));
    EXPECT_EQ(mast->GetTransform()->GetPosition(), Vector3(10, 103, 20));
    EXPECT_TRUE(log.HasLine(LogLevel::Info, "center = 0, bounds = 3"));

    // Without a model it stands on the point itself, silently.
    engine::GameObject* bare = render.MakeObject("bare");
    auto* plain = bare->AddComponent<LiftRopeAttachment>();
    log.Clear();
    plain->SetPosition(Vector3(1, 2, 3));
    EXPECT_EQ(bare->GetTransform()->GetPosition(), Vector3(1, 2, 3));
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace korveld
