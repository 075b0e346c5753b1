/*
 * Draws area pictures in memory and checks single pixels of them, then checks the finished picture
 * files against the area catalogue. The drawing tests share one plain set of terrain settings and
 * turn ground positions in metres into pixels, so they do not depend on the picture size in
 * pixels. Colours are compared with loose bounds, which leaves room for shading. The last test
 * draws nothing: it takes the catalogue from the source tree and the pictures from the content
 * folder, so that folder must have been filled beforehand.
 */
#include "apps/contentbuilder/AreaPictureContent.h"
#include "engine/math/Vector3.h"
#include "engine/prefs/AtomicFile.h"
#include "engine/render/ImageCodec.h"
#include "game/model/TrackDefinition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

namespace korveld::content
{
namespace
{

using nlohmann::json;

struct Pixel
{
    int r, g, b;
};

/// A plain 2000 × 2600 m slope: no bowl, no jump, no undulation.
AreaTerrainSettings PlainSlope()
{
    AreaTerrainSettings terrain;
    terrain.bowl = false;
    terrain.jump = false;
    terrain.roughness = 0.0f;
    return terrain;
}

/// The pixel that shows ground position (x, z): the picture is as tall as the area, the area's middle in the
/// picture's middle, the top of the area at the top.
Pixel At(const std::vector<std::uint8_t>& rgba, const AreaTerrainSettings& terrain, float x, float z)
{
    // The height sets one scale for both axes. In a 2000 × 2600 m area (1000, 1400) lands in the
    // middle column, 1200 / 2600 or about 46 percent of the way down. z must stay above 0, because
    // z = 0 gives the row just past the last one.
    const float metresPerPixel = terrain.sizeZ / AREA_PICTURE_HEIGHT;
    const int column = static_cast<int>((x - terrain.sizeX * 0.5f) / metresPerPixel + AREA_PICTURE_WIDTH * 0.5f);
    const int row = static_cast<int>((terrain.sizeZ - z) / metresPerPixel);
    // Four bytes per pixel, row after row from the top. The index is not checked against the
    // buffer, which is why the tests assert its size before they sample.
    const std::size_t i = (static_cast<std::size_t>(row) * AREA_PICTURE_WIDTH + static_cast<std::size_t>(column)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

SampleCourse StraightCourse(std::string text)
{
    SampleCourse course;
    course.name = "straight";
    course.text = std::move(text);
    return course;
}

TEST(AreaPictureTest, ForestsCoursesAndTheGroundBeyondTheAreaShowWhereTheyLie)
{
    const AreaTerrainSettings terrain = PlainSlope();
    // A forest in the top left corner.
    const json area = {
        {"world",
         {{"forests", {{"areas", json::array({{{"outline", {{0, 2000}, {0, 2600}, {500, 2600}, {500, 2000}}}}})}}}}}};
    TrackDefinition line;
    // The line runs along x = 1000 from z = 2400 to z = 400, so the point (1000, 1400) sampled
    // below lies halfway between its ends.
    line.AddControlPoint(engine::Vector3(1000.0f, 0.0f, 2400.0f), engine::Vector3::Up(), true, false, 12.0f, 0.0f);
    line.AddControlPoint(engine::Vector3(1000.0f, 0.0f, 400.0f), engine::Vector3::Up(), true, false, 12.0f, 0.0f);

    const auto rgba = DrawAreaPicture(area, terrain, {StraightCourse(line.Serialize())});
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(AREA_PICTURE_WIDTH) * AREA_PICTURE_HEIGHT * 4);

    const Pixel forest = At(rgba, terrain, 250.0f, 2300.0f);
    EXPECT_LT(forest.r, 90) << "trees are dark";
    EXPECT_GT(forest.g, forest.r) << "and green";
    const Pixel course = At(rgba, terrain, 1000.0f, 1400.0f);
    EXPECT_GT(course.b, 200);
    EXPECT_LT(course.r, 110) << "the course line is blue";
    const Pixel snow = At(rgba, terrain, 1500.0f, 1400.0f);
    EXPECT_GT(snow.r, 210);
    EXPECT_GT(snow.b, 230) << "open snow is bright";
    const Pixel belowTheForest = At(rgba, terrain, 250.0f, 600.0f);
    EXPECT_GT(belowTheForest.r, 210) << "the forest is not mirrored to the bottom";
    // 200 m left of the area and 1200 m from its middle. The picture has to span at least 2400 m
    // across, or the column would be negative.
    const Pixel beyond = At(rgba, terrain, -200.0f, 1400.0f);
    EXPECT_LT(beyond.r, snow.r - 20) << "ground beyond the area is dimmed";
}

TEST(AreaPictureTest, ADamagedCourseTextIsLeftOutAndTheRestIsDrawn)
{
    const AreaTerrainSettings terrain = PlainSlope();
    const auto rgba = DrawAreaPicture(json::object(), terrain, {StraightCourse("not a course!")});
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(AREA_PICTURE_WIDTH) * AREA_PICTURE_HEIGHT * 4);
    EXPECT_GT(At(rgba, terrain, 1000.0f, 1400.0f).r, 210) << "snow where the course would be";
}

TEST(AreaPictureTest, EveryShippedAreaHasThePictureItsCatalogueEntryNames)
{
    const std::filesystem::path content(KORVELD_CONTENT_DIR);
    const auto source = engine::AtomicFile::Read(
        std::filesystem::path(KORVELD_SOURCE_DIR) / "content/core/areacatalogue.json", 1 << 20);
    // A read can succeed and still report that there is no such file, so both answers are needed
    // before the bytes are parsed.
    ASSERT_TRUE(source && source.Value().exists);
    const json catalogue = json::parse(source.Value().bytes);
    // An empty list would let the loop below pass without checking a single picture.
    ASSERT_FALSE(catalogue["areas"].empty());
    for (const json& area : catalogue["areas"])
    {
        const std::string image = area["image"].get<std::string>();
        const auto file = engine::AtomicFile::Read(content / "builtin" / (image + ".png"), 1 << 24);
        ASSERT_TRUE(file && file.Value().exists) << image;
        const std::string& bytes = file.Value().bytes;
        auto decoded = engine::ImageCodec::Decode(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 4096);
        ASSERT_TRUE(decoded) << image;
        EXPECT_EQ(decoded.Value().width, AREA_PICTURE_WIDTH) << image;
        EXPECT_EQ(decoded.Value().height, AREA_PICTURE_HEIGHT) << image;
    }
}

} // namespace
} // namespace korveld::content
