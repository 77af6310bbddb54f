# Shared settings for every target of the project: warnings, sanitizers and the
# helpers that add libraries, tests and benchmarks with them.

add_library(zb_options INTERFACE)
target_compile_options(zb_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                                            -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(ZB_WARNINGS_AS_ERRORS)
    target_compile_options(zb_options INTERFACE -Werror)
endif()
if(ZB_FUZZ)
    # Every library is instrumented for coverage, so the fuzzer sees into the code the targets call.
    target_compile_options(zb_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
    target_link_options(zb_options INTERFACE -fsanitize=address,undefined)
elseif(ZB_SANITIZE)
    target_compile_options(zb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(zb_options INTERFACE -fsanitize=address,undefined)
endif()

# The game's rules compute in floating point and must give the same bits in every build, so a replay plays out the
# same natively and in the browser: no fused multiply-add where the source writes a multiply and an add (compilers
# contract them by default where the target has the instruction, and WebAssembly has none). zb_core links this
# publicly, so every target that compiles game code, the inline functions of its headers included, gets it.
add_library(zb_portable_floats INTERFACE)
target_compile_options(zb_portable_floats INTERFACE -ffp-contract=off)

# zb_add_library(NAME SOURCES ... [DEPS ...])
# One static library per folder; its headers are included as "folder/header.h" from the repository root.
function(zb_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE zb_options)
endfunction()

# zb_add_test(NAME SOURCES ... [DEPS ...] [LABEL name] [SERIAL])
# LABEL: one label (unit, render, e2e, window), which ctest -L selects by.
# SERIAL: the tests run alone, for tests that measure the program in real time (a window driven by key events).
function(zb_add_test name)
    cmake_parse_arguments(ARG "SERIAL" "LABEL" "SOURCES;DEPS;LABELS" ${ARGN})
    # One label only: test discovery passes properties as a flat list, so a second label would be taken for the
    # name of another property.
    if(ARG_LABELS)
        list(LENGTH ARG_LABELS count)
        if(count GREATER 1)
            message(FATAL_ERROR "zb_add_test(${name}): one label only, got ${ARG_LABELS}")
        endif()
        set(ARG_LABEL ${ARG_LABELS})
    endif()
    if(NOT ARG_LABEL IN_LIST ZB_TEST_LABELS)
        return()
    endif()
    # The browser build runs only the unit tests, under Node with the machine's files (the tests read the committed
    # assets and write temporary stores).
    if(EMSCRIPTEN AND NOT ARG_LABEL STREQUAL "unit")
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock zb_options)
    if(EMSCRIPTEN)
        target_link_options(${name} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(EMSCRIPTEN)
        # One Node process per program: starting Node and compiling the WebAssembly for every single case would
        # take longer than the cases themselves. The cross-compiling emulator (Node) runs it.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}")
    elseif(ARG_SERIAL)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABEL}" RUN_SERIAL TRUE)
    else()
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABEL}")
    endif()
endfunction()

# zb_add_bench(NAME SOURCES ... [DEPS ...])
function(zb_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark zb_options)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
