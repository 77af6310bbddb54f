#include "game/play/game_state_json.h"
#include "tests/play/game_scene_fixture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string_view>

namespace zb {
namespace {

std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// 900 frames of a real game with a fixed seed and a fixed script: steer left, right, fire in bursts.
std::string scriptedRun(std::uint64_t seed)
{
    test::GameHarness run(seed);
    run.start();
    for (int f = 1; f < 900; ++f) {
        if (f % 240 == 30)
            run.surface.keyDown(KeyCode::Left);
        if (f % 240 == 90)
            run.surface.keyUp(KeyCode::Left);
        if (f % 240 == 120)
            run.surface.keyDown(KeyCode::Right);
        if (f % 240 == 200)
            run.surface.keyUp(KeyCode::Right);
        if (f % 20 == 0)
            run.surface.keyDown(KeyCode::Space);
        if (f % 20 == 5)
            run.surface.keyUp(KeyCode::Space);
        run.frame();
    }
    return gameStateJson(*run.scene);
}

TEST(Determinism, ASeededRunIsReproducedExactly)
{
    const std::string first = scriptedRun(1);
    EXPECT_EQ(scriptedRun(1), first);
}

// Pins the state after the scripted run (the HUD's texts included). A change here means the game plays differently
// or shows other texts: if that was meant, update the value from the failure message, and raise kSimulationVersion
// when the play changed.
TEST(Determinism, StateAfterTheScriptedRunIsPinned)
{
    const std::string state = scriptedRun(1);
    EXPECT_EQ(fnv1a(state), 2568924655588462615ULL) << "state after the run: " << state;
}

} // namespace
} // namespace zb
