/*
 * Exercises temporary render targets and the pool behind them: reuse by equal descriptor, freeing
 * of idle targets, refusal of bad releases and correction of out-of-range descriptors. The pool
 * tests build a RenderFixture before they fetch the pool, because its constructor resets the
 * render system and their counts assume nothing is left over.
 */
#include "engine/render/RenderTexture.h"

#include "RenderTestSupport.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace korveld::engine
{
namespace
{

TEST(RenderTextureTest, PoolReusesReleasedTargetsWithAnEqualDescriptor)
{
    test::RenderFixture fixture;
    RenderTexturePool& pool = RenderSystem::Get().GetRenderTexturePool();

    auto first = RenderTexture::GetTemporary(640, 360, 24);
    RenderTexture* firstRaw = first.get();
    RenderTexture::ReleaseTemporary(first);
    // From here on firstRaw serves just as an address. The idle target stays alive in the pool, so
    // meeting that address again means reuse, not a new allocation at the same place.
    first.reset();
    EXPECT_EQ(pool.GetIdleCount(), 1);

    auto otherSize = RenderTexture::GetTemporary(320, 180, 24);
    auto otherDepth = RenderTexture::GetTemporary(640, 360, 0);
    auto again = RenderTexture::GetTemporary(640, 360, 24);
    EXPECT_NE(otherSize.get(), firstRaw);
    EXPECT_NE(otherDepth.get(), firstRaw);
    EXPECT_EQ(again.get(), firstRaw);
    EXPECT_EQ(pool.GetInUseCount(), 3);
    EXPECT_EQ(pool.GetIdleCount(), 0);
}

TEST(RenderTextureTest, IdleTargetsAreFreedAfterAFewFrames)
{
    test::RenderFixture fixture;
    RenderTexturePool& pool = RenderSystem::Get().GetRenderTexturePool();
    auto texture = RenderTexture::GetTemporary(64, 64);
    std::weak_ptr<RenderTexture> watch = texture;
    RenderTexture::ReleaseTemporary(texture);
    texture.reset();

    // The limit is inclusive: the target outlasts MAX_IDLE_FRAMES frames and goes in the one
    // after.
    fixture.host.StepFrames(RenderTexturePool::MAX_IDLE_FRAMES, 0.02);
    EXPECT_EQ(pool.GetIdleCount(), 1);
    fixture.host.Step(0.02);
    EXPECT_EQ(pool.GetIdleCount(), 0);
    EXPECT_TRUE(watch.expired());
}

TEST(RenderTextureTest, ReleasingATargetTwiceOrOneNotFromThePoolIsIgnored)
{
    test::RenderFixture fixture;
    LogCapture log;
    RenderTexturePool& pool = RenderSystem::Get().GetRenderTexturePool();
    auto texture = RenderTexture::GetTemporary(8, 8);
    RenderTexture::ReleaseTemporary(texture);
    RenderTexture::ReleaseTemporary(texture);
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(8, 8, 0));
    EXPECT_EQ(pool.GetIdleCount(), 1);
    // One warning for the second release, one for the target made outside the pool.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);

    // Both Get calls must not hand out the same target.
    auto a = RenderTexture::GetTemporary(8, 8);
    auto b = RenderTexture::GetTemporary(8, 8);
    EXPECT_NE(a.get(), b.get());
}

TEST(RenderTextureTest, DescriptorsAreSanitised)
{
    LogCapture log;
    RenderTexture texture(RenderTextureDescriptor(0, 100, RenderTextureFormat::ARGB32, 20));
    // Width 0 is raised to 1, height 100 stays and depth 20 becomes 24.
    EXPECT_EQ(texture.GetWidth(), 1);
    EXPECT_EQ(texture.GetHeight(), 100);
    EXPECT_EQ(texture.GetDepth(), 24);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
}

} // namespace
} // namespace korveld::engine
