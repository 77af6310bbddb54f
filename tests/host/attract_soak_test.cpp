// The title screen left alone for half an hour of game time: title, demo, title, demo, ... with the real host (its
// scenes, sound engine, pictures and autopilot), no window and no GL. It must end cleanly, keep cycling, and hold
// its heap flat: what one title-and-demo cycle allocates, it gives back.

#include "game/host/startup.h"
#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/clock.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <malloc.h>
#include <vector>

namespace zb {
namespace {

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

TEST(AttractSoak, HalfAnHourOfTitleAndDemoGamesEndsCleanlyWithAFlatHeap)
{
    constexpr double kFrameMs = 1000.0 / 60.0;
    constexpr long kFrames = 30L * 60 * 60; // 30 minutes at 60 Hz
    ManualClock clock;
    SeededRandom random(11);
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput output;
    std::vector<std::size_t> heapAtTitle; // bytes in use as each new title screen starts
    int demos = 0;
    {
        GameHost host(clock, random, store, audio, output, StartupOptions {});
        Surface& surface = host.surface();
        const Scene* previous = nullptr;
        for (long frame = 0; frame < kFrames; ++frame) {
            clock.advance(kFrameMs);
            host.refresh(kFrameMs);
            const Scene* scene = surface.currentScene();
            ASSERT_NE(scene, nullptr);
            if (scene != previous && scene->key() == "TitleScene")
                heapAtTitle.push_back(heapInUse());
            if (scene != previous && scene->key() == "GameScene")
                ++demos;
            previous = scene;
        }
    }
    // A demo lasts at most 30 s after 11.5 s of title: at least 43 of them in 30 minutes.
    EXPECT_GE(demos, 43);
    ASSERT_GE(heapAtTitle.size(), 40u);
    // The first cycles warm caches and grow buffers; after them the heap at each title start stays within a margin
    // of what it was at the tenth: a leak of 10 kB a cycle would add up past it over the 30 and more cycles after.
    const std::size_t settled = heapAtTitle[9];
    const std::size_t highest = *std::max_element(heapAtTitle.begin() + 10, heapAtTitle.end());
    std::printf("%d demos; heap at the tenth title %zu bytes, highest after it %zu, at the last %zu\n", demos, settled,
        highest, heapAtTitle.back());
    EXPECT_LT(highest, settled + 256 * 1024) << "settled at " << settled << " bytes, rose to " << highest;
}

} // namespace
} // namespace zb
