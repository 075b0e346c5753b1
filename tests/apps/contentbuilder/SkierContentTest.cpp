// Our procedural skier: both models carry the eleven parts, the rig's bones and a skinned suit whose bind poses
// put it where it was modelled.

#include "apps/contentbuilder/SkierContent.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/race/visuals/SkierAppearence.h"
#include "game/race/visuals/SkierRig.h"
#include "game/race/visuals/SkierSetup.h"
#include "game/race/visuals/SkierVisuals.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

using engine::Vector3;

TEST(SkierContentTest, BothModelsCarryEveryPartAndASkinnedSuit)
{
    engine::Scene scene("skier content");
    engine::GameObject* skier = scene.CreateGameObject("skier");
    skier->GetTransform()->SetPosition(Vector3(10.0f, 200.0f, -30.0f));
    engine::GameObject* thrown = scene.CreateGameObject("thrown");
    SkierVisuals* visuals = content::AddSkierPresentation(*skier, *thrown);
    ASSERT_NE(visuals, nullptr);
    EXPECT_NE(visuals->SkiPrefab, nullptr);
    EXPECT_NE(visuals->StickPrefab, nullptr);
    auto* appearence = visuals->Appearence;
    for (SkierSetup* model : {appearence->Male, appearence->Female})
    {
        ASSERT_NE(model, nullptr);
        for (engine::Renderer* part : model->Parts())
        {
            ASSERT_NE(part, nullptr);
            ASSERT_NE(part->GetSharedMaterial(), nullptr);
            EXPECT_TRUE(part->GetSharedMaterial()->HasProperty("_SecondaryColor"));
        }
        EXPECT_TRUE(model->Body->GetSharedMaterial()->HasProperty("_Overlay"));
        for (engine::GameObject* object : {model->SkiLeft, model->SkiRight, model->StickLeft, model->StickRight})
        {
            EXPECT_NE(object, nullptr);
        }
        ASSERT_NE(model->Animator, nullptr);
        for (const char* parameter : {"forward", "direction", "push", "start", "win", "loose"})
        {
            EXPECT_TRUE(model->Animator->HasParameter(parameter)) << parameter;
        }

        // The suit: every vertex weighted to a bone of the rig, one bind pose per bone; drawn in the modelled pose
        // each vertex lands where the mesh has it, relative to the character root.
        auto* body = dynamic_cast<engine::SkinnedMeshRenderer*>(model->Body);
        ASSERT_NE(body, nullptr);
        const engine::Mesh& mesh = *body->GetSharedMesh();
        ASSERT_EQ(body->GetBones().size(), static_cast<std::size_t>(SkierRig::BoneCount));
        ASSERT_EQ(mesh.GetBindPoses().size(), body->GetBones().size());
        ASSERT_EQ(mesh.GetBoneWeights().size(), static_cast<std::size_t>(mesh.GetVertexCount()));
        std::vector<engine::DrawCall> draws;
        body->AppendDraws(draws);
        ASSERT_EQ(draws.size(), 1u);
        const auto& bones = draws.front().boneMatrices;
        const engine::Transform* character = model->CharacterRoot;
        for (int i = 0; i < mesh.GetVertexCount(); i += 37)
        {
            const engine::BoneWeight& weight = mesh.GetBoneWeights()[static_cast<std::size_t>(i)];
            ASSERT_GE(weight.boneIndex0, 0);
            ASSERT_LT(weight.boneIndex0, SkierRig::BoneCount);
            const Vector3 placed = bones[static_cast<std::size_t>(weight.boneIndex0)].MultiplyPoint(
                mesh.GetVertices()[static_cast<std::size_t>(i)]);
            EXPECT_LT(Vector3::Distance(placed, character->TransformPoint(mesh.GetVertices()[static_cast<std::size_t>(i)])),
                      1e-3f);
        }
    }
    // The female model is the smaller one, and starts hidden.
    EXPECT_FALSE(appearence->Female->Root->IsActiveSelf());
    EXPECT_LT(appearence->Female->HeadTransform->GetPosition().y, appearence->Male->HeadTransform->GetPosition().y);
}

} // namespace
} // namespace korveld
