#include "game/core/CoreComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneFile.h"
#include "engine/scene/Scene.h"
#include "game/core/TranslationDB.h"

#include <gtest/gtest.h>

namespace korveld
{
namespace
{

TEST(CoreComponentsTest, PhraseCountsAreCappedByTheirTexts)
{
    RegisterCoreComponents();
    // A count of 2·10⁹ made reading allocate 2·10⁹ entries (and crash); counts come from the file.
    const struct
    {
        const char* count;
        std::size_t entries;
    } cases[] = {{"2000000000", 2}, {"50000000", 2}, {"2", 2}, {"1", 1}, {"0", 0}, {"-5", 0}};
    for (const auto& c : cases)
    {
        const std::string text = std::string(R"({"format":1,"objects":[{"name":"T","components":[{"type":"TranslationDB",)"
                                             R"("fields":{"Phrases":[{"Texts":["Start","Starten"],"Count":)") +
                                 c.count + "}]}}]}]}";
        engine::Scene scene("S");
        ASSERT_TRUE(engine::SceneFile::ReadText(text, scene, nullptr)) << c.count;
        auto* db = scene.GetRoot(0)->GetComponent<TranslationDB>();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(db->Phrases.size(), 1u);
        EXPECT_EQ(db->Phrases[0].Translations.size(), c.entries) << c.count;
        if (c.entries > 0)
        {
            EXPECT_EQ(db->Phrases[0].Translations[0].value_or(""), "Start");
        }
    }
    engine::ComponentRegistry::Get().Reset();
}

} // namespace
} // namespace korveld
