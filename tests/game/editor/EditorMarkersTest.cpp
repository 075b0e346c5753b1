// The track editor's drawn markers: the symbol's state textures and colour on its own material, its transform
// shorthands; the location label's icons per discipline, alpha, arrow height and collider switch, and the same label
// drawn as world meshes (arrow, head, marker and a name laid out from the font's glyphs).
#include "game/editor/EditorMarkers.h"

#include "engine/null/HeadlessHost.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/editor/LabelText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace korveld
{
namespace
{

using engine::Color;
using engine::GameObject;
using engine::Texture2D;
using engine::Vector2;
using engine::Vector3;

// Builds symbols and labels from bare scene objects and hands the tests one shared material, so
// they can tell a change to an element's own copy from a change to the original.
class EditorMarkersTest : public ::testing::Test
{
protected:
    EditorMarkersTest() : mScene(mHost.GetScenes().CreateScene("Editor")) {}

    /// A symbol with a mesh renderer on a shared material and `states` state textures.
    SymbolElement* Symbol(int states)
    {
        GameObject* object = mScene.CreateGameObject("Symbol");
        auto* renderer = object->AddComponent<engine::MeshRenderer>();
        // Sharing one material across symbols makes a leak visible: a tint or texture written to
        // mShared would show up in the next symbol as well.
        renderer->SetSharedMaterial(mShared);
        auto* symbol = object->AddComponent<SymbolElement>();
        for (int i = 0; i < states; ++i)
        {
            // Separate objects, though alike in size, because the tests compare textures by
            // pointer.
            symbol->States.push_back(std::make_shared<Texture2D>(2, 2));
        }
        return symbol;
    }

    /// A label with its marker, arrow, name and the six discipline icons.
    PoiElement* Label()
    {
        GameObject* object = mScene.CreateGameObject("Label");
        auto* label = object->AddComponent<PoiElement>();
        label->MarkerImage = object->CreateChild("Marker")->AddComponent<engine::Image>();
        GameObject* arrow = object->CreateChild("Arrow");
        label->ArrowRectTransform = arrow->AddComponent<engine::RectTransform>();
        label->ArrowImage = arrow->AddComponent<engine::Image>();
        label->Text = object->CreateChild("Name")->AddComponent<engine::Text>();
        // Loops over the addresses of the label's fields, so the assignment fills the label itself
        // and not a copy of the pointer.
        for (GameObject** icon : {&label->DownhillActive, &label->DownhillInactive, &label->SuperGActive,
                                  &label->SuperGInactive, &label->SlalomActive, &label->SlalomInactive})
        {
            *icon = object->CreateChild("Icon");
        }
        return label;
    }

    // The order is active then inactive for downhill, super-G and slalom; the expected lists below
    // rely on it.
    static std::vector<bool> Icons(const PoiElement& label)
    {
        return {label.DownhillActive->IsActiveSelf(), label.DownhillInactive->IsActiveSelf(),
                label.SuperGActive->IsActiveSelf(),   label.SuperGInactive->IsActiveSelf(),
                label.SlalomActive->IsActiveSelf(),   label.SlalomInactive->IsActiveSelf()};
    }

    engine::HeadlessHost mHost;
    engine::Scene& mScene;
    std::shared_ptr<engine::Material> mShared = std::make_shared<engine::Material>("Unlit/Texture");
};

TEST_F(EditorMarkersTest, SymbolStatesNeedTwoTexturesAndOnlyItsOwnMaterialChanges)
{
    const auto original = std::make_shared<Texture2D>(2, 2);
    mShared->SetMainTexture(original);
    mShared->SetMainColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // (state textures, state asked for, index of the texture shown or -1 for the material's own)
    const struct
    {
        int states;
        int state;
        int shown;
    } cases[] = {{0, 1, -1}, {1, 0, -1}, {3, 2, 2}, {3, 0, 0}, {3, 5, -1}};
    // With one texture even state 0 changes nothing, and with three textures state 5 is out of
    // range and leaves the material's own texture. State 2 of three is the last valid one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.states) + " textures, state " + std::to_string(c.state));
        SymbolElement* symbol = Symbol(c.states);
        symbol->SetState(c.state);
        auto* renderer = symbol->GetComponent<engine::MeshRenderer>();
        const std::shared_ptr<engine::Material> material = renderer->GetMaterial();
        EXPECT_EQ(material->GetMainTexture(),
                  c.shown < 0 ? original : symbol->States[static_cast<std::size_t>(c.shown)]);
    }
    SymbolElement* symbol = Symbol(3);
    symbol->SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(symbol->GetComponent<engine::MeshRenderer>()->GetMaterial()->GetMainColor(),
              Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mShared->GetMainColor(), Color(1.0f, 1.0f, 1.0f, 1.0f)) << "the template's material is shared";
    // Read after the loop's symbols have changed state, so it also shows that no state texture
    // reached the shared material.
    EXPECT_EQ(mShared->GetMainTexture(), original);

    // Without a mesh renderer nothing happens.
    auto* bare = mScene.CreateGameObject("Bare")->AddComponent<SymbolElement>();
    // States are filled in so that the missing renderer is the sole reason for doing nothing; the
    // check is that both calls return without failing.
    bare->States = symbol->States;
    bare->SetState(1);
    bare->SetColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(EditorMarkersTest, SymbolAndLabelTransforms)
{
    SymbolElement* symbol = Symbol(0);
    symbol->SetScale(5.0f);
    EXPECT_FLOAT_EQ(symbol->Scale(), 5.0f);
    EXPECT_EQ(symbol->GetTransform()->GetLocalScale(), Vector3(5.0f, 5.0f, 5.0f));
    symbol->SetPosition(Vector3(10.0f, 20.0f, 30.0f));
    // The 2D position is the ground plane, x and z; the height of 20 is dropped.
    EXPECT_EQ(symbol->Position2d(), Vector2(10.0f, 30.0f));

    PoiElement* label = Label();
    label->SetScale(2.5f);
    EXPECT_FLOAT_EQ(label->Scale(), 2.5f);
    label->SetHeight(55.0f);
    EXPECT_FLOAT_EQ(label->ArrowRectTransform->GetRect().height, 55.0f);
    // A label put first among its siblings.
    GameObject* root = mScene.CreateGameObject("Labels");
    label->GetTransform()->SetParent(root->GetTransform());
    PoiElement* second = Label();
    second->GetTransform()->SetParent(root->GetTransform());
    // The second label joined the parent last, at index 1, so order 0 has to move it ahead of the
    // first.
    second->SetSortOrder(0);
    EXPECT_EQ(root->GetTransform()->GetChild(0), second->GetTransform());
}

TEST_F(EditorMarkersTest, LabelIconsPerDiscipline)
{
    PoiElement* label = Label();
    // The six flags work as a pair per discipline, shown and then active. Here downhill is (true,
    // false) and gives the inactive icon, super-G is (false, true) and gives none because the
    // active flag counts for nothing on a hidden discipline, and slalom is (true, false) again.
    label->SetSymbols(true, false, false, true, true, false);
    EXPECT_EQ(Icons(*label), (std::vector<bool>{false, true, false, false, false, true}))
        << "downhill and slalom inactive, no super-G icon";
    label->SetSymbols(true, true, true, false, false, true);
    EXPECT_EQ(Icons(*label), (std::vector<bool>{true, false, false, true, false, false}));
    // In the four-flag form the last three are the active flags for downhill, super-G and slalom:
    // false, true, false gives inactive, active, inactive.
    label->SetSymbols(true, false, true, false);
    EXPECT_EQ(Icons(*label), (std::vector<bool>{false, true, true, false, false, true}));
    label->SetSymbolsOff();
    EXPECT_EQ(Icons(*label), std::vector<bool>(6, false));
}

TEST_F(EditorMarkersTest, AlphaTakesTheMarkerColourForTheArrowAndKeepsTheTextColour)
{
    PoiElement* label = Label();
    label->ArrowImage->SetColor(Color(0.2f, 0.9f, 0.2f, 1.0f));
    label->SetColor(Color(0.0f, 0.0f, 0.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 1.0f));
    label->SetText("Top hut");
    // Just the alpha of the marker and text colours moves, from 1 to 0.3; their red, green and
    // blue come from SetColor above.
    label->SetAlpha(0.3f);
    EXPECT_EQ(label->MarkerImage->GetColor(), Color(0.0f, 0.0f, 0.0f, 0.3f));
    EXPECT_EQ(label->ArrowImage->GetColor(), Color(0.0f, 0.0f, 0.0f, 0.3f)) << "the arrow's own colour is not kept";
    EXPECT_EQ(label->Text->GetColor(), Color(1.0f, 1.0f, 1.0f, 0.3f));
    EXPECT_EQ(label->Text->GetText(), "Top hut");

    EXPECT_FALSE(label->CollisionEnabled()) << "no collider";
    // Added after the label has already answered without one, so the label must not hold on to an
    // earlier miss.
    auto* collider = label->GetGameObject()->AddComponent<engine::BoxCollider>();
    EXPECT_TRUE(label->CollisionEnabled());
    label->SetCollisionEnabled(false);
    EXPECT_FALSE(collider->IsEnabled());
}

// The mesh form of a label: renderers, a head transform and a LabelText take the place of the
// image, rect and text parts that Label() sets up, and the same setters have to drive them.
TEST_F(EditorMarkersTest, AWorldLabelRaisesItsHeadOnTheArrowAndDrawsItsName)
{
    GameObject* object = mScene.CreateGameObject("Label");
    auto* label = object->AddComponent<PoiElement>();
    GameObject* arrow = object->CreateChild("Arrow");
    label->ArrowRenderer = arrow->AddComponent<engine::MeshRenderer>();
    label->ArrowRenderer->SetSharedMaterial(mShared);
    // Marker, name and pick box hang under the head, so moving this one transform carries them
    // together.
    label->Head = object->CreateChild("Head")->GetTransform();
    label->MarkerRenderer = label->Head->GetGameObject()->CreateChild("Marker")->AddComponent<engine::MeshRenderer>();
    label->MarkerRenderer->SetSharedMaterial(mShared);
    label->NameText = label->Head->GetGameObject()->CreateChild("Name")->AddComponent<LabelText>();
    label->NameText->Material = mShared;
    label->NameText->Size = 6.0f;
    GameObject* pick = label->Head->GetGameObject()->CreateChild("Pick");
    auto* box = pick->AddComponent<engine::BoxCollider>();

    label->SetHeight(55.0f);
    // Height stretches the arrow in y alone, and the head's local y gets the same number, so the
    // two have to change together.
    EXPECT_EQ(arrow->GetTransform()->GetLocalScale(), Vector3(1.0f, 55.0f, 1.0f));
    EXPECT_EQ(label->Head->GetLocalPosition(), Vector3(0.0f, 55.0f, 0.0f)) << "the head sits on the arrow's top";

    const Color shared = mShared->GetMainColor();
    label->SetColor(Color(0.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f));
    label->SetAlpha(0.3f);
    EXPECT_EQ(label->MarkerRenderer->GetMaterial()->GetMainColor(), Color(0.0f, 0.0f, 0.0f, 0.3f));
    EXPECT_EQ(label->ArrowRenderer->GetMaterial()->GetMainColor(), Color(0.0f, 0.0f, 0.0f, 0.3f));
    EXPECT_EQ(mShared->GetMainColor(), shared) << "each part tints its own copy";
    EXPECT_EQ(label->NameText->GetColor(), Color(0.0f, 1.0f, 0.0f, 0.3f));

    // The name is one quad per visible glyph, centred, standing on the baseline, Size tall at most.
    label->SetText("Top hut");
    label->NameText->Refresh();
    const auto& mesh = label->NameText->GetComponent<engine::MeshFilter>()->GetSharedMesh();
    ASSERT_NE(mesh, nullptr);
    // Four corners per quad: 4 * 6 = 24 vertices for seven characters.
    EXPECT_EQ(mesh->GetVertices().size(), 4u * 6u) << "six glyphs, the blank draws nothing";
    float left = 1e9f;
    float right = -1e9f;
    float top = -1e9f;
    for (const Vector3& v : mesh->GetVertices())
    {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::max(top, v.y);
    }
    // For centred text the two edges cancel out; the sum is twice the offset of the middle, so up
    // to 0.3 off centre passes.
    EXPECT_NEAR(left + right, 0.0f, 0.6f);
    EXPECT_GT(top, 2.0f);
    EXPECT_LT(top, 6.0f);
    EXPECT_NEAR(label->NameText->Width(), right - left, 1e-4f);
    EXPECT_EQ(label->NameText->GetComponent<engine::MeshRenderer>()->GetMaterial()->GetMainColor(),
              Color(0.0f, 1.0f, 0.0f, 0.3f));
    // Laid out again only when the text changes.
    label->SetText("Top hut");
    label->NameText->Refresh();
    EXPECT_EQ(label->NameText->GetComponent<engine::MeshFilter>()->GetSharedMesh(), mesh);
    label->SetText("Mid");
    label->NameText->Refresh();
    // Three glyphs leave 12 vertices, so the 24 of the longer name have to be replaced and not
    // added to.
    EXPECT_EQ(mesh->GetVertices().size(), 4u * 3u);

    // The pick box on the head is the label's collider.
    label->SetCollisionEnabled(false);
    // The box sits two levels below the label, under the head, so the search for a collider has to
    // reach past the label's own object.
    EXPECT_FALSE(box->IsEnabled());
}

} // namespace
} // namespace korveld
