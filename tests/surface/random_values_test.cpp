/*
 * Pins the seeded random generator and the typed Values map. The generator must give equal streams
 * for equal seeds, fixed first outputs for seed 42, and distinct streams for seeds 0 and 1. Its
 * next() draws must fall in [0, 1) and below(n) in [0, n), both spread evenly, and an OS-seeded
 * generator must report its seed for replay. The Values test shows that lookups match the stored
 * type exactly, with number() the one accessor that widens an int to double.
 */
#include "platform/base/random.h"
#include "platform/surface/values.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace zb {
namespace {

TEST(SeededRandom, SameSeedSameSequenceOnEveryMachine)
{
    SeededRandom a(12345);
    SeededRandom b(12345);
    // A thousand draws compared pairwise; ASSERT stops at the first mismatch.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.next(), b.next());
    // The published xoshiro256** with splitmix64 seeding, worked out independently for seed 42. A change here
    // would silently change every seeded replay.
    SeededRandom pinned(42);
    EXPECT_EQ(pinned.nextU64(), 0x15780b2e0c2ec716ull);
    EXPECT_EQ(pinned.nextU64(), 0x6104d9866d113a7eull);
    EXPECT_EQ(pinned.nextU64(), 0xae17533239e499a1ull);
}

TEST(SeededRandom, DifferentSeedsDiffer)
{
    SeededRandom a(0);
    SeededRandom b(1);
    int same = 0;
    for (int i = 0; i < 100; ++i)
        same += a.next() == b.next() ? 1 : 0;
    // Zero matches in 100 draws is required, not merely few.
    EXPECT_EQ(same, 0);
}

TEST(SeededRandom, UniformInUnitIntervalAndBelowCoversItsRange)
{
    SeededRandom random(99);
    std::array<int, 10> bins {};
    std::array<int, 7> belows {};
    constexpr int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const double r = random.next();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        // r < 1 keeps r * 10 below 10, so the index stays inside the ten bins; e.g. r = 0.37 lands
        // in bin 3.
        ++bins[static_cast<std::size_t>(r * 10)];
        const int k = random.below(7);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 7);
        ++belows[static_cast<std::size_t>(k)];
    }
    for (const int count : bins)
        EXPECT_NEAR(count, draws / 10, draws / 100); // within 10 %, far beyond chance at this sample size
    for (const int count : belows)
        EXPECT_NEAR(count, draws / 7, draws / 70);
}

TEST(SeededRandom, FromOsKeepsItsSeedForReplay)
{
    SeededRandom first = SeededRandom::fromOs();
    // Seeding a second generator with the reported seed must replay the same stream.
    SeededRandom replay(first.seed());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(first.next(), replay.next());
}

// Any type works for pointer lookups; volume is never read.
struct Engine
{
    int volume = 3;
};

TEST(Values, LookupsAreExactOnType)
{
    Engine engine;
    Values values { { "demo", true }, { "wave", 3 } };
    values.set("soundEngine", &engine);
    values.set("touchX", 120.5);

    EXPECT_TRUE(values.isTrue("demo"));
    EXPECT_FALSE(values.isTrue("wave")); // an int is not a bool
    EXPECT_FALSE(values.isTrue("missing"));
    // get<T> yields null when the stored type is not exactly T, even where a conversion exists.
    EXPECT_EQ(values.get<double>("wave"), nullptr);
    EXPECT_EQ(values.getOr<int>("wave", 0), 3);
    EXPECT_EQ(values.pointer<Engine>("soundEngine"), &engine);
    EXPECT_EQ(values.pointer<Engine>("demo"), nullptr);
    EXPECT_EQ(values.number("touchX"), 120.5);
    // number() accepts an int as well as a double, while a bool gives nullopt.
    EXPECT_EQ(values.number("wave"), 3.0);
    EXPECT_EQ(values.number("demo"), std::nullopt);

    values.set("touchX", std::optional<double> {}); // null: present but no number
    EXPECT_TRUE(values.has("touchX"));
    EXPECT_EQ(values.number("touchX"), std::nullopt);
    EXPECT_TRUE(values.erase("touchX"));
    EXPECT_FALSE(values.has("touchX"));
    EXPECT_FALSE(values.erase("touchX"));
}

} // namespace
} // namespace zb
