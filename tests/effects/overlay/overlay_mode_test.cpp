/*
 * Tests how ShaderOverlay picks and keeps its display mode. The starting mode is read from the
 * store under kStoreKey, and only the exact strings "crt" and "vector" count; anything else, or
 * nothing stored, starts in vector. setShader accepts only those two strings and writes them back,
 * but a failed write does not undo the switch. The tests also check that game code sees the live
 * mode through the Registry, how OverlayFrameClock turns timestamps into frame intervals, and that
 * phosphorDecay scales with the interval.
 */
#include "game/effects/overlay/overlay_frame_clock.h"
#include "game/effects/overlay/shader_overlay.h"
#include "platform/store/key_value_store.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace zb::test {
namespace {

// A store whose disk is gone: nothing can be read or written.
class BrokenStore final : public KeyValueStore
{
public:
    // Every read misses and every write reports failure, so the overlay can only keep its mode in
    // memory.
    std::optional<std::string> get(std::string_view) const override { return std::nullopt; }
    bool set(std::string_view, std::string_view) override { return false; }
    std::vector<std::string> keys() const override { return {}; }
};

struct StoredModeCase
{
    std::string name;
    // nullopt leaves the key unset, which is a different case from the stored empty string.
    std::optional<std::string> stored; // nullopt: nothing stored
    std::string_view expected;
};

class StoredMode : public testing::TestWithParam<StoredModeCase>
{
};

TEST_P(StoredMode, SelectsTheStartingMode)
{
    MemoryKeyValueStore store;
    if (GetParam().stored)
        store.set(ShaderOverlay::kStoreKey, *GetParam().stored);
    const ShaderOverlay overlay(store);
    EXPECT_EQ(overlay.getShaderName(), GetParam().expected);
    // mode() must agree with the name: it is Crt exactly when the name is "crt".
    EXPECT_EQ(overlay.mode() == DisplayMode::Crt, GetParam().expected == "crt");
}

// Matching is exact: a different case, an empty value or a trailing space all fall back to vector.
INSTANTIATE_TEST_SUITE_P(Overlay, StoredMode,
    testing::Values(StoredModeCase { "crt", "crt", "crt" }, StoredModeCase { "vector", "vector", "vector" },
        StoredModeCase { "upper_case_CRT", "CRT", "vector" }, StoredModeCase { "empty", "", "vector" },
        StoredModeCase { "missing", std::nullopt, "vector" }, StoredModeCase { "crt_with_space", "crt ", "vector" }),
    CaseName());

TEST(ShaderOverlayStore, AnUnreadableStoreStartsInVectorMode)
{
    BrokenStore store;
    EXPECT_EQ(ShaderOverlay(store).getShaderName(), "vector");
}

struct SetShaderCase
{
    std::string name;
    std::string start; // stored before the overlay starts
    std::string request;
    std::string_view expectedMode;
    std::optional<std::string> expectedStored; // nullopt: the store keeps what it had
};

class SetShader : public testing::TestWithParam<SetShaderCase>
{
};

TEST_P(SetShader, SwitchesAndStoresOnlyTheTwoModes)
{
    const SetShaderCase& c = GetParam();
    MemoryKeyValueStore store;
    store.set(ShaderOverlay::kStoreKey, c.start);
    ShaderOverlay overlay(store);
    const bool accepted = overlay.setShader(c.request);
    // setShader returns true only for the requests whose value is written, so a refused request
    // returns false.
    EXPECT_EQ(accepted, c.expectedStored.has_value());
    EXPECT_EQ(overlay.getShaderName(), c.expectedMode);
    // When the request is refused, value_or(c.start) expects the store to still hold the value
    // stored before the overlay started.
    EXPECT_EQ(store.get(ShaderOverlay::kStoreKey), c.expectedStored.value_or(c.start));
    // One key only: the overlay writes nothing under any key other than kStoreKey.
    EXPECT_EQ(store.keys().size(), 1u) << "nothing else is written";
}

INSTANTIATE_TEST_SUITE_P(Overlay, SetShader,
    testing::Values(SetShaderCase { "vector_to_crt", "vector", "crt", "crt", "crt" },
        SetShaderCase { "crt_to_vector", "crt", "vector", "vector", "vector" },
        SetShaderCase { "crt_again", "crt", "crt", "crt", "crt" },
        // A stored value other than the two modes is rewritten only by a valid request.
        SetShaderCase { "from_garbage_to_vector", "garbage", "vector", "vector", "vector" },
        SetShaderCase { "upper_case_CRT", "vector", "CRT", "vector", std::nullopt },
        SetShaderCase { "upper_case_VECTOR", "crt", "VECTOR", "crt", std::nullopt },
        SetShaderCase { "empty", "crt", "", "crt", std::nullopt },
        SetShaderCase { "unknown", "vector", "scanlines", "vector", std::nullopt },
        SetShaderCase { "trailing_space", "vector", "crt ", "vector", std::nullopt }),
    CaseName());

// Acceptance depends on the request alone, because the store's failed set does not stop the
// switch.
TEST(ShaderOverlayStore, AFailedWriteStillSwitchesTheMode)
{
    BrokenStore store;
    ShaderOverlay overlay(store);
    EXPECT_TRUE(overlay.setShader("crt"));
    EXPECT_EQ(overlay.getShaderName(), "crt");
}

TEST(ShaderOverlayRegistry, GameCodeReadsTheLiveModeThroughTheRegistry)
{
    MemoryKeyValueStore store;
    ShaderOverlay overlay(store);
    Registry registry;
    // Before publishing, the lookup yields no source, and isCrtMode treats that as vector.
    EXPECT_FALSE(isCrtMode(registry.pointer<DisplayModeSource>(kShaderOverlayKey))) << "absent is vector";

    publishShaderOverlay(registry, &overlay);
    const DisplayModeSource* published = registry.pointer<DisplayModeSource>(kShaderOverlayKey);
    // The registry holds the overlay itself rather than a copy of its mode, so a later setShader
    // is seen without publishing again.
    ASSERT_EQ(published, &overlay);
    EXPECT_FALSE(isCrtMode(published));
    overlay.setShader("crt");
    EXPECT_TRUE(isCrtMode(published)) << "a switch shows at the next read";
}

TEST(ShaderOverlayRegistry, NoOverlayLeavesTheKeyAbsent)
{
    Registry registry;
    // Passing nullptr leaves kShaderOverlayKey unset, so readers fall back to the absent case
    // shown above.
    publishShaderOverlay(registry, nullptr);
    EXPECT_FALSE(registry.has(kShaderOverlayKey));
}

TEST(OverlayFrameClock, FirstFrameCountsAsOneRefreshAndStallsAreCapped)
{
    OverlayFrameClock clock;
    // After the first tick, each tick returns the time since the previous one, capped at 0.1 s.
    // Here 1236.5 − 1234.5 is 2 s, so it is capped. The next tick measures from the real 1236.5
    // rather than the capped time, so it gives 0.05.
    EXPECT_DOUBLE_EQ(clock.tick(1234.5), 1.0 / 60.0) << "the first frame has no predecessor";
    EXPECT_NEAR(clock.tick(1234.5 + 1.0 / 120.0), 1.0 / 120.0, 1e-9);
    EXPECT_DOUBLE_EQ(clock.tick(1236.5), 0.1) << "a 2 s stall";
    EXPECT_NEAR(clock.tick(1236.55), 0.05, 1e-9);
}

struct DecayCase
{
    std::string name;
    double dt; // s
    double expected;
};

class PhosphorDecay : public testing::TestWithParam<DecayCase>
{
};

TEST_P(PhosphorDecay, KeepsTheSameSharePerSecondAtAnyRate)
{
    // The expected values follow 0.68^(60·dt). At 120 Hz that is √0.68 ≈ 0.8246, at 30 Hz it is
    // 0.68² = 0.4624, and at the 0.1 s clock cap it is 0.68⁶ ≈ 0.0989.
    EXPECT_NEAR(phosphorDecay(GetParam().dt), GetParam().expected, 5e-5);
}

INSTANTIATE_TEST_SUITE_P(Overlay, PhosphorDecay,
    testing::Values(DecayCase { "at_60_hz", 1.0 / 60.0, 0.68 }, DecayCase { "at_120_hz", 1.0 / 120.0, 0.8246 },
        DecayCase { "at_30_hz", 1.0 / 30.0, 0.4624 }, DecayCase { "capped_stall", 0.1, 0.0989 }),
    CaseName());

} // namespace
} // namespace zb::test
