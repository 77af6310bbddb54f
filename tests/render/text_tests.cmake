# The generated font, measuring and rasterising text (no GL), and drawing texts on EGL surfaceless Mesa.
zb_add_test(text_tests
    SOURCES text_font_test.cpp text_layout_test.cpp
    DEPS zb_text zb_font_builder zb_core zb_assets
    LABELS unit)
target_compile_definitions(text_tests PRIVATE ZB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

zb_add_test(text_render_tests
    SOURCES text_renderer_test.cpp
    DEPS zb_render zb_text
    LABELS render)
target_compile_definitions(text_render_tests PRIVATE ZB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Its own executable, because it replaces the global operator new to count allocations.
zb_add_test(text_allocation_tests
    SOURCES text_allocation_test.cpp
    DEPS zb_render zb_text zb_allocation_counter
    LABELS render)
target_compile_definitions(text_allocation_tests PRIVATE ZB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
