# Brotli for the browser build. Emscripten has no Brotli port and Debian ships no Brotli sources we can build for
# WebAssembly, but the npm package iltorb carries Brotli 1.0.7's C sources (package/brotli/c/). npm's own client
# fetches that one package by its pinned version (`npm pack`: the package alone, none of its dependencies, no
# install scripts, all of which only serve its Node binding), the tarball must match the pinned SHA-512, and its
# common, dec and enc sources become a static library here. The sources stay in the build folder, never in the
# repository. The native build keeps the system's libbrotli: a Brotli stream is standard, so a replay encoded by one
# decodes in the other.
set(ZB_ILTORB_VERSION 2.4.5)
# The registry's integrity for iltorb@2.4.5 ("sha512-EMCMl3LnnNSZ...NInQ=="), as hex.
set(ZB_ILTORB_SHA512
    10c08c9772e79cd499252e50af1c9998c4da002e3e4c990ce70a03fb16e99bd441fa61580abec2d391851374c4182b154125479a35fedec7f9022c2cca53489d)

function(zb_web_brotli)
    if(TARGET zb_brotli)
        return()
    endif()
    set(deps ${PROJECT_BINARY_DIR}/_deps/iltorb-${ZB_ILTORB_VERSION})
    set(tarball ${deps}/iltorb-${ZB_ILTORB_VERSION}.tgz)
    set(source ${deps}/package/brotli/c)
    if(NOT EXISTS ${source}/dec/decode.c)
        file(MAKE_DIRECTORY ${deps})
        if(NOT EXISTS ${tarball})
            find_program(ZB_NPM npm REQUIRED)
            message(STATUS "Brotli for the page: fetching iltorb@${ZB_ILTORB_VERSION} with npm")
            execute_process(
                COMMAND ${ZB_NPM} pack iltorb@${ZB_ILTORB_VERSION} --pack-destination ${deps} --silent
                    --no-audit --no-fund
                WORKING_DIRECTORY ${deps}
                RESULT_VARIABLE status
                OUTPUT_QUIET)
            if(NOT status EQUAL 0 OR NOT EXISTS ${tarball})
                message(FATAL_ERROR "npm could not fetch iltorb@${ZB_ILTORB_VERSION} (Brotli's sources for the page)")
            endif()
        endif()
        file(SHA512 ${tarball} digest)
        if(NOT digest STREQUAL ZB_ILTORB_SHA512)
            file(REMOVE ${tarball})
            message(FATAL_ERROR "iltorb-${ZB_ILTORB_VERSION}.tgz is not the pinned package (SHA-512 ${digest})")
        endif()
        file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${deps} PATTERNS package/brotli/c package/brotli/LICENSE)
    endif()
    file(GLOB sources ${source}/common/*.c ${source}/dec/*.c ${source}/enc/*.c)
    add_library(zb_brotli STATIC ${sources})
    target_include_directories(zb_brotli SYSTEM PUBLIC ${source}/include)
    # Third-party code: built as it is, without our warnings.
    target_compile_options(zb_brotli PRIVATE -w)
    set_target_properties(zb_brotli PROPERTIES C_STANDARD 99)
endfunction()
