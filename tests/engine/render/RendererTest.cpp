/*
 * Checks when renderers and mesh filters hand out the shared asset and when a private copy, how
 * world bounds follow from the transform, and how a skinned mesh reaches the backend. The test
 * class inherits RenderFixture, so each test gets its own scene and loop on a reset render system
 * and can call MakeDrawable and Backend directly. Draw checks need a host step first, since
 * rendering a frame is what fills the backend's records.
 */
#include "engine/render/Renderer.h"

#include "RenderTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Transform.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

class RendererTest : public ::testing::Test, public test::RenderFixture
{
};

TEST_F(RendererTest, GetMaterialCopiesTheSharedMaterialOncePerRenderer)
{
    auto shared = std::make_shared<Material>();
    shared->SetName("Gloves");
    shared->SetColor("_SecondaryColor", Color::White());
    MeshRenderer* left = MakeDrawable("left", shared);
    MeshRenderer* right = MakeDrawable("right", shared);

    // The first GetMaterial puts the copy into the slot, so GetSharedMaterial on this renderer
    // answers the copy as well from then on. The right renderer keeps pointing at the original.
    auto leftCopy = left->GetMaterial();
    EXPECT_NE(leftCopy, shared);
    EXPECT_EQ(left->GetMaterial(), leftCopy);
    EXPECT_EQ(left->GetSharedMaterial(), leftCopy);
    EXPECT_TRUE(left->HasOwnCopy(0));
    leftCopy->SetColor("_SecondaryColor", Color::Red());

    EXPECT_EQ(shared->GetColor("_SecondaryColor"), Color::White());
    EXPECT_EQ(right->GetSharedMaterial(), shared);
    EXPECT_NE(right->GetMaterial(), leftCopy);

    // A new shared material starts a new copy cycle; the old copy is dropped with its last holder.
    std::weak_ptr<Material> oldCopy = leftCopy;
    // This reference has to go first, or it would keep the old copy alive and the expiry check
    // below would fail.
    leftCopy.reset();
    auto other = std::make_shared<Material>();
    left->SetSharedMaterial(other);
    EXPECT_TRUE(oldCopy.expired());
    EXPECT_FALSE(left->HasOwnCopy(0));
    EXPECT_NE(left->GetMaterial(), other);
}

TEST_F(RendererTest, EmptySlotsGiveNoCopyAndGetMaterialsCopiesEverySlot)
{
    MeshRenderer* renderer = MakeDrawable("none", nullptr);
    EXPECT_EQ(renderer->GetMaterial(), nullptr);

    auto a = std::make_shared<Material>();
    auto b = std::make_shared<Material>();
    renderer->SetSharedMaterials({a, nullptr, b});
    const auto copies = renderer->GetMaterials();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_NE(copies[0], a);
    EXPECT_EQ(copies[1], nullptr);
    EXPECT_NE(copies[2], b);
    // Shared pointers compare by address, so this holds only if the second call hands out the
    // copies made by the first.
    EXPECT_EQ(renderer->GetMaterials(), copies);
}

TEST_F(RendererTest, BoundsAreTheMeshBoxCarriedIntoTheWorld)
{
    MeshRenderer* renderer = MakeDrawable("quad", std::make_shared<Material>());
    Transform* t = renderer->GetTransform();
    t->SetPosition({10, 0, 0});
    t->SetRotation(Quaternion::Euler(0, 90, 0));
    t->SetLocalScale({2, 2, 2});

    const Bounds bounds = renderer->GetBounds();
    EXPECT_EQ(bounds.center, Vector3(10, 0, 0));
    // The quad spans x -0.5..0.5; turned about y and doubled it spans z -1..1.
    EXPECT_NEAR(bounds.extents.z, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.extents.x, 0.0f, 1e-5f);
    // Turning about y leaves the height alone: half height 0.5 times scale 2 gives 1.
    EXPECT_NEAR(bounds.extents.y, 1.0f, 1e-5f);
}

TEST_F(RendererTest, SkinnedRenderersDrawTheSharedMeshWithTheirBoneMatrices)
{
    GameObject* camera = MakeObject("camera");
    camera->GetTransform()->SetPosition({0, 0, -10});
    camera->AddComponent<Camera>();

    GameObject* body = MakeObject("body");
    GameObject* hip = body->CreateChild("hip");
    hip->GetTransform()->SetLocalPosition({0, 1, 0});
    auto* skinned = body->AddComponent<SkinnedMeshRenderer>();
    skinned->SetSharedMesh(test::MakeQuad("suit"));
    skinned->SetSharedMaterial(std::make_shared<Material>());
    // The null bone still counts, so the draw reports two.
    skinned->SetBones({hip->GetTransform(), nullptr});

    host.Step(0.02);

    const auto draws = Backend().GetDrawsOfCamera("camera");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].meshName, "suit");
    EXPECT_EQ(draws[0].rendererId, skinned->GetInstanceId());
    EXPECT_EQ(draws[0].boneCount, 2);

    // Out of view it is culled, unless the rig may bring it anywhere.
    body->GetTransform()->SetPosition({0, 0, -100});
    // Without clearing, the draw of the first frame would still be in the list and hide whether
    // the second frame drew anything.
    Backend().ClearRecords();
    host.Step(0.02);
    EXPECT_TRUE(Backend().GetDraws().empty());
    // The camera at z -10 looks along +z, so the body at z -100 is behind it.
    skinned->SetUpdateWhenOffscreen(true);
    host.Step(0.02);
    EXPECT_EQ(Backend().GetDraws().size(), 1u);
}

TEST_F(RendererTest, MeshFilterHandsOutItsOwnCopyOnce)
{
    auto shared = test::MakeQuad("shared");
    auto* filter = MakeObject("filter")->AddComponent<MeshFilter>();
    filter->SetSharedMesh(shared);
    auto own = filter->GetMesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(filter->GetMesh(), own);
    EXPECT_EQ(own->GetTriangles(), shared->GetTriangles());
}

} // namespace
} // namespace korveld::engine
