/*
 * Checks the id-to-position map through one life cycle: Begin makes it built, Set and Find work on
 * widely spread ids, and Clear returns it to the unbuilt state, where a lookup answers -1.
 */
#include "game/world/area/IdIndex.h"

#include <gtest/gtest.h>

#include <limits>

namespace korveld
{
namespace
{

TEST(IdIndex, AnyIdMapsToItsPositionWithoutATableSizedByIt)
{
    constexpr std::int32_t LARGEST = std::numeric_limits<std::int32_t>::max();
    IdIndex index;
    EXPECT_FALSE(index.IsBuilt());
    index.Begin();
    EXPECT_TRUE(index.IsBuilt());
    EXPECT_TRUE(index.Set(LARGEST, 0)) << "an id from data as large as it gets costs one entry";
    EXPECT_TRUE(index.Set(7, 1));
    EXPECT_TRUE(index.Set(0, 2));
    EXPECT_EQ(index.Find(LARGEST), 0);
    EXPECT_EQ(index.Find(7), 1);
    EXPECT_EQ(index.Find(0), 2);
    // An unused id and a negative id both miss with -1, which is never a stored position here.
    EXPECT_EQ(index.Find(8), -1);
    EXPECT_EQ(index.Find(-1), -1);

    EXPECT_FALSE(index.Set(7, 5)) << "a second use of an id is reported";
    EXPECT_EQ(index.Find(7), 5) << "and the later position wins";

    index.Clear();
    EXPECT_FALSE(index.IsBuilt());
    EXPECT_EQ(index.Find(0), -1);
}

} // namespace
} // namespace korveld
