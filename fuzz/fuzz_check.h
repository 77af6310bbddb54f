#pragma once

#include <cstdio>
#include <cstdlib>

// What must hold for every input: a failure stops the fuzzer with the input kept as a finding, whatever the build
// type (assert vanishes under NDEBUG).
#define ZB_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
