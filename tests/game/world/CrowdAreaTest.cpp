/*
 * Tests a crowd from its polygon to what is shown and heard. Recreate fills the polygon with
 * spectators standing on a fake ground, the renderer turns that list into animated figures and one
 * billboard mesh, and UpdateLod picks between the two by the viewer's distance and the quality
 * settings. UpdateLod also drives the pauses between cheers. The fixture builds the templates,
 * atlas layout and area that the crowd tests share, so their expected numbers come from SetUp. The
 * last test stands apart and checks the poses of a single spectator.
 */
#include "game/world/CrowdArea.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/null/HeadlessHost.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/ConfigData.h"
#include "game/world/CrowdAreaRenderer.h"
#include "game/world/CrowdRepo.h"
#include "game/world/SpectatorPose.h"
#include "tests/support/CourseFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korveld
{
namespace
{

using engine::Vector2;
using engine::Vector3;
using Quality = ConfigData::EQualityLevel;

class CrowdAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ground slopes along both axes, so a height taken at the cell centre instead of the
        // jittered spot would show. At (101, 201) it is 10.1 + 10.05 = 20.15.
        ground.Height = [](float x, float z) { return 0.1f * x + 0.05f * z; };
        engine::GameObject* repoObject = scene.CreateGameObject("Crowds");
        repo = repoObject->AddComponent<CrowdRepo>();
        engine::GameObject* templates = repoObject->CreateChild("Templates");
        // The parent is inactive, so the templates themselves are not active in the scene; only
        // copies made from them can be.
        templates->SetActive(false);
        for (int i = 0; i < 3; ++i)
        {
            engine::GameObject* figure = templates->CreateChild("spectator " + std::to_string(i));
            auto* animation = figure->AddComponent<engine::Animation>();
            // With automatic play off, a clip found running later was started by the crowd code
            // and not by the component itself.
            animation->SetPlayAutomatically(false);
            for (const char* clip : {"Idle", "Clap", "Cheer"})
            {
                auto made = std::make_shared<engine::AnimationClip>();
                made->name = clip;
                made->length = 1.0f;
                animation->AddClip(made);
            }
            repo->CrowdPrefabs.push_back(figure);
        }
        // Four tiles across and two down make a tile 1/4 wide and 1/2 high in texture space; the
        // uv checks on the billboards rest on this.
        repo->Tiling = Vector2(4.0f, 2.0f);
        repo->BillboardSize = Vector2(0.8f, 1.8f);
        repo->BillboardYOffset = 0.1f;
        repo->BillboardMaterial = std::make_shared<engine::Material>("Cutout");

        engine::GameObject* object = scene.CreateGameObject("crowd");
        area = object->AddComponent<CrowdArea>();
        renderer = object->AddComponent<CrowdAreaRenderer>();
        renderer->Root3d = object->CreateChild("Figures");
        renderer->RootBillboards = object->CreateChild("Billboards");
        area->CrowdRepo = repo;
        // A 9 m × 5 m box: 4 × 2 cells of 2 m.
        area->Points = {{100, 200}, {100, 205}, {109, 205}, {109, 200}};
        area->Density = 1.0f;
    }

    engine::HeadlessHost host;
    // Refers to a scene that host creates, so host must stay declared above it to be constructed
    // first.
    engine::Scene& scene = host.GetScenes().CreateScene("crowds");
    test_support::FakeGroundWorld ground{0};
    CrowdRepo* repo = nullptr;
    CrowdArea* area = nullptr;
    CrowdAreaRenderer* renderer = nullptr;
};

TEST_F(CrowdAreaTest, EveryCellOfTheGridWhoseCentreIsInsideGetsASpectatorOnTheGround)
{
    area->Recreate();
    ASSERT_EQ(area->Instances.size(), 8u);
    for (std::size_t i = 0; i < area->Instances.size(); ++i)
    {
        const auto& spectator = area->Instances[i];
        // Spectators are listed row by row with x running fastest. Index 5 is column 1, row 1, so
        // its cell centre is (103, 203).
        const Vector2 cell(100.0f + 2.0f * static_cast<float>(i % 4) + 1.0f,
                           200.0f + 2.0f * static_cast<float>(i / 4) + 1.0f);
        EXPECT_LE(std::fabs(spectator.Position.x - cell.x), CrowdArea::JITTER) << i;
        EXPECT_LE(std::fabs(spectator.Position.z - cell.y), CrowdArea::JITTER) << i;
        EXPECT_FLOAT_EQ(spectator.Position.y, ground.Height(spectator.Position.x, spectator.Position.z));
        EXPECT_GE(spectator.PrefabIndex, 0);
        EXPECT_LT(spectator.PrefabIndex, 3);
    }
    // This is a copy, not a reference, so it still holds the first result after Recreate fills the
    // list again.
    const auto first = area->Instances;
    area->Recreate();
    EXPECT_EQ(area->Instances.size(), first.size());
    EXPECT_EQ(area->Instances[5].Position, first[5].Position) << "the same polygon gets the same spectators";

    // A triangle keeps only the cells whose centres lie inside it; ground missing under a spectator leaves it out.
    area->Points = {{100, 200}, {100, 210}, {110, 200}};
    // The hole is 2.5 m wide and covers the centre of the corner cell, (101, 201).
    ground.Holes.push_back({100, 200, 102.5f, 202.5f});
    area->Recreate();
    for (const auto& spectator : area->Instances)
    {
        EXPECT_GT(spectator.Position.x + spectator.Position.z, 300.0f - 2.0f * CrowdArea::JITTER - 2.0f);
        EXPECT_FALSE(spectator.Position.x < 102.5f && spectator.Position.z < 202.5f);
    }
    // 10 cells lie inside, 5 more on the long edge (the crossing rule counts right and top edges in); the hole
    // takes those whose jittered spot falls in it.
    EXPECT_GE(area->Instances.size(), 9u);
    EXPECT_LE(area->Instances.size(), 15u);

    // The cheering source is made once, 3D, reaching 150 m, silent until asked.
    ASSERT_NE(area->CheerSource, nullptr);
    EXPECT_FLOAT_EQ(area->CheerSource->GetMaxDistance(), 150.0f);
    EXPECT_FLOAT_EQ(area->CheerSource->GetSpatialBlend(), 1.0f);
    EXPECT_FALSE(area->CheerSource->GetPlayOnAwake());
    // Figures and Billboards come from SetUp and the third child holds the cheering source.
    // Recreate has run three times by now, so a new source on each run would give five children.
    EXPECT_EQ(area->GetGameObject()->GetTransform()->ChildCount(), 3u);
}

TEST_F(CrowdAreaTest, BillboardsAreTwoCrossedQuadsCutFromTheAtlasTile)
{
    area->ViewDirectionAngle = 90.0f; // facing +x
    // Sets the list by hand instead of calling Recreate, so the positions are free of jitter and
    // the vertices can be compared with exact numbers.
    area->Instances = {{Vector3(10, 1, 20), 0}, {Vector3(0, 0, 0), 5}};
    renderer->Create(*area);
    const engine::Mesh& mesh = *renderer->BillboardMesh();
    // Two spectators with two quads of four vertices make 16; each quad's two triangles take six
    // indices, which makes 24.
    ASSERT_EQ(mesh.GetVertexCount(), 16);
    ASSERT_EQ(mesh.GetTriangles(0).size(), 24u);
    // Skips the first spectator's 12 indices. The second one's start at vertex 8, which shows that
    // indices are offset by the eight vertices already written.
    EXPECT_EQ(std::vector<int>(mesh.GetTriangles(0).begin() + 12, mesh.GetTriangles(0).end()),
              (std::vector<int>{8, 10, 9, 10, 11, 9, 12, 14, 13, 14, 15, 13}));
    const auto& v = mesh.GetVertices();
    const auto& n = mesh.GetNormals();
    // Across the view: along world -z..+z (the right vector turned by 90°), base raised by the offset.
    EXPECT_NEAR(v[0].x, 10.0f, 1e-5f);
    // Half the billboard width of 0.8 lies on each side of z = 20, giving 20.4 and 19.6.
    EXPECT_NEAR(v[0].z, 20.4f, 1e-5f);
    EXPECT_NEAR(v[1].z, 19.6f, 1e-5f);
    EXPECT_NEAR(v[0].y, 1.1f, 1e-5f);
    // The base at 1 + 0.1 plus the height of 1.8 gives 2.9.
    EXPECT_NEAR(v[2].y, 2.9f, 1e-5f);
    EXPECT_NEAR(n[0].x, 1.0f, 1e-5f) << "the first quad faces the viewing direction";
    EXPECT_NEAR(v[5].x, 10.4f, 1e-5f) << "the second runs along it";
    // Template 0 on a 4 × 2 atlas: row 0 runs from v = 1 up to 1.5 (the atlas repeats), left half of column 0.
    const auto& uv = mesh.GetUVs(0);
    EXPECT_EQ(uv[0], Vector2(0.0f, 1.0f));
    EXPECT_EQ(uv[3], Vector2(0.125f, 1.5f));
    // The second quad takes the right half of the tile, so its last corner reaches the full tile
    // width of 0.25.
    EXPECT_EQ(uv[7], Vector2(0.25f, 1.5f));
    // Template 5: column 1, row 1: u from 0.25, v from 0.5.
    EXPECT_EQ(uv[8], Vector2(0.25f, 0.5f));
    EXPECT_EQ(uv[15], Vector2(0.5f, 1.0f));
    // Only three templates exist, so index 5 still gets a billboard from its atlas tile but has no
    // figure to copy.
    EXPECT_EQ(renderer->Root3d->GetTransform()->ChildCount(), 1u) << "no template 5: only one figure";
}

TEST_F(CrowdAreaTest, FiguresNearBillboardsFartherNothingBeyondAndTheyPlayTheirClips)
{
    ConfigData settings;
    settings.QualityLevel = Quality::Medium; // near 100 m, far 300 m, 3D spectators on
    area->Recreate();
    area->SetInUse(true);
    // Distances count from the edge of the area and not from its centre, so the radius is added to
    // each viewer position below.
    const float edge = area->Radius();
    const Vector2 centre = area->Center();
    struct Case
    {
        float distance;
        bool figures;
        bool billboards;
    };
    for (const Case& c :
         {Case{99.0f, true, false}, Case{150.0f, false, true}, Case{300.0f, false, false}, Case{50.0f, true, false}})
    {
        area->UpdateLod(centre + Vector2(edge + c.distance, 0.0f), nullptr, &settings);
        // Holds in all four cases, even at 300 m where neither form is shown, so it does not tell
        // whether spectators are drawn.
        EXPECT_TRUE(area->IsVisible());
        EXPECT_EQ(renderer->Is3dVisible(), c.figures) << c.distance;
        EXPECT_EQ(renderer->IsBillboardVisible(), c.billboards) << c.distance;
    }
    // The last case put the viewer at 50 m, so the figures are on show here; after the far cases
    // there would be none to see playing.
    ASSERT_EQ(renderer->AnimatedCrowd().size(), area->Instances.size());
    host.Step(0.02);
    for (const engine::Animation* animation : renderer->AnimatedCrowd())
    {
        EXPECT_TRUE(animation->IsPlaying()) << "figures on show play a clip";
    }

    settings.QualityLevel = Quality::Low; // no 3D spectators: billboards even close by
    area->UpdateLod(centre + Vector2(edge + 10.0f, 0.0f), nullptr, &settings);
    EXPECT_FALSE(renderer->Is3dVisible());
    EXPECT_TRUE(renderer->IsBillboardVisible());

    // Taking the area out of use also drops what the renderer built: the billboard mesh and the
    // figures under Root3d.
    area->SetInUse(false);
    EXPECT_FALSE(area->GetGameObject()->IsActiveSelf());
    EXPECT_FALSE(area->IsVisible());
    EXPECT_EQ(renderer->BillboardMesh(), nullptr);
    EXPECT_EQ(renderer->Root3d->GetTransform()->ChildCount(), 0u);
    // The viewer stands at the very centre, where an area in use would be shown.
    area->UpdateLod(centre, nullptr, &settings);
    EXPECT_FALSE(area->IsVisible()) << "out of use, the level of detail does nothing";
}

TEST_F(CrowdAreaTest, CheersComeWithPausesOfOneToFiveSecondsAndNeverWithoutClips)
{
    area->Recreate();
    area->SetInUse(true);
    area->UpdateLod(area->Center(), nullptr, nullptr);
    EXPECT_FLOAT_EQ(area->AudioDelay(), 0.0f) << "no clips: nothing plays, the pause stays 0";
    EXPECT_FALSE(area->CheerSource->IsPlaying());

    // 4410 mono samples at 44100 Hz make a clip of 0.1 s.
    auto clip = engine::AudioClip::Create("cheer", std::vector<float>(4410, 0.1f), 1, 44100);
    ASSERT_TRUE(clip);
    repo->CheerSounds.push_back(clip.Value());
    area->UpdateLod(area->Center(), nullptr, nullptr);
    EXPECT_GE(area->AudioDelay(), CrowdArea::AUDIO_DELAY_MIN);
    EXPECT_LE(area->AudioDelay(), CrowdArea::AUDIO_DELAY_MAX);
    // Beyond the cheering reach the pause does not run down.
    const float pause = area->AudioDelay();
    area->CheerSource->Stop();
    // This puts the viewer 200 m outside the edge, past the source's maximum distance of 150 m.
    area->UpdateLod(area->Center() + Vector2(area->Radius() + 200.0f, 0.0f), nullptr, nullptr);
    EXPECT_FLOAT_EQ(area->AudioDelay(), pause);
}

TEST(SpectatorPoseTest, EachClipShowsItsPoseAndMovesTheBody)
{
    engine::HeadlessHost host;
    engine::GameObject* figure = host.GetScenes().CreateScene("s").CreateGameObject("spectator");
    auto* pose = figure->AddComponent<SpectatorPose>();
    engine::GameObject* body = figure->CreateChild("Body");
    pose->Figure = body->GetTransform();
    pose->ArmsDown = body->CreateChild("down");
    pose->ArmsUp = body->CreateChild("up");
    pose->Clapping = body->CreateChild("clap");
    pose->Waving = body->CreateChild("wave");
    struct Case
    {
        const char* clip;
        float time;
        engine::GameObject* shown;
    };
    // Clap switches between two poses as its time advances: hands together at 0.05 and arms down
    // at 0.25. A clip name the pose does not know falls back to arms down, like Idle.
    for (const Case& c :
         {Case{"Cheer", 0.25f, pose->ArmsUp}, Case{"Clap", 0.05f, pose->Clapping}, Case{"Clap", 0.25f, pose->ArmsDown},
          Case{"Wave", 1.0f, pose->Waving}, Case{"Idle", 0.5f, pose->ArmsDown}, Case{"Unknown", 0.5f, pose->ArmsDown}})
    {
        pose->Apply(c.clip, c.time);
        EXPECT_EQ(pose->ShownPose(), c.shown) << c.clip << " at " << c.time;
        // Exactly one of the four pose objects may be active, so each call has to hide the pose
        // left by the case before it.
        for (engine::GameObject* each : {pose->ArmsDown, pose->ArmsUp, pose->Clapping, pose->Waving})
        {
            EXPECT_EQ(each->IsActiveSelf(), each == c.shown) << c.clip << " " << each->GetName();
        }
    }
    pose->Apply("Cheer", 0.25f);
    EXPECT_GT(body->GetTransform()->GetLocalPosition().y, 0.1f) << "cheering spectators hop";
    // Goes straight from the hop to Idle at the same time value; the height must return to 0 and
    // not carry over from the cheer.
    pose->Apply("Idle", 0.25f);
    EXPECT_FLOAT_EQ(body->GetTransform()->GetLocalPosition().y, 0.0f);
}

} // namespace
} // namespace korveld
