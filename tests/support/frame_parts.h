#pragma once

#include "platform/audio/audio_graph.h"
#include "platform/audio/audio_output.h"
#include "platform/base/random.h"
#include "platform/store/key_value_store.h"

#include <cstdint>

namespace zb {

// What a HostFrame needs beside itself, made for a test: a seeded random source (replays can set it back), a store
// in memory and silent sound.
struct FrameParts
{
    explicit FrameParts(std::uint64_t seed = 3)
        : random(seed)
    {
    }
    SeededRandom random;
    MemoryKeyValueStore store;
    AudioGraph audio;
    NullAudioOutput output;
};

} // namespace zb
