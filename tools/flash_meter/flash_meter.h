#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zb {

// Counts general flashes in a run of frames as WCAG 2.3.1 defines them: a flash is a pair of opposing changes in
// relative luminance of at least 0.1 (of the maximum, 1.0) where the darker state is below 0.8, and it is general
// when the changing area covers at least a quarter of some 10-degree field of view. The guideline allows three such
// flashes in any one second.
//
// Viewing assumption: a 10-degree field is 341 x 256 px of a 1024 x 768 screen at a normal viewing distance. The
// game's picture is counted at its own pixels (the 768 x 672 window shown 1:1), so one field is 341 x 256 of them;
// a smaller field, as for the picture scaled up in full screen, only makes the count stricter.
//
// How it measures: every pixel keeps the extreme of its luminance since its last change and counts a change once
// its luminance has moved 0.1 away from that extreme (the darker of the two below 0.8); changes alternate per
// pixel, so a slow fade counts like a sudden step and a pixel never changes twice the same way in a row. A field
// changes in a frame when at least a quarter of it changed the same way in that frame (pixels changing over two
// neighbouring frames, as a flash drawn at 30 Hz does, are counted with the later frame). The fields are placed
// on a grid of `step` px. A field's changes alternate too; two opposing ones make a flash, and the count in a
// second is the number of opposing pairs among the changes of the best-placed field within it.
struct FlashMeterOptions
{
    int fieldWidth = 341; // px
    int fieldHeight = 256; // px
    int step = 16; // px between field positions
    double framesPerSecond = 60;
    double minimumChange = 0.1; // relative luminance
    double darkerBelow = 0.8; // relative luminance
    double areaShare = 0.25; // of a field
};

class FlashMeter
{
public:
    FlashMeter(int width, int height, FlashMeterOptions options = {});

    // One frame of width x height RGBA (or RGB with channels 3) pixels in sRGB, top row first.
    void addFrame(std::span<const std::uint8_t> pixels, int channels = 4);

    int frames() const { return m_frameCount; }
    // The most flashes any field shows within any one second (framesPerSecond frames) so far.
    int maxFlashesPerSecond() const;
    // The frames at which some field completed a change (for reports): ascending, once each.
    std::vector<int> changeFrames() const;

    // sRGB 0..255 to relative luminance 0..1.
    static double relativeLuminance(int r, int g, int b);

private:
    struct Field
    {
        int lastDirection = 0; // +1 brighter, -1 darker, 0 none yet
        std::vector<int> changes; // frames of its alternating changes
    };

    int m_width;
    int m_height;
    FlashMeterOptions m_options;
    int m_frameCount = 0;
    std::vector<float> m_low; // a pixel's darkest luminance since its last change
    std::vector<float> m_high; // and its brightest
    std::vector<std::int8_t> m_direction; // the way a pixel last changed
    std::vector<std::int8_t> m_changedBefore; // the change a pixel made in the previous frame, if any
    std::vector<std::int32_t> m_upSums; // summed-area tables of this frame's changes, (width + 1) x (height + 1)
    std::vector<std::int32_t> m_downSums;
    std::vector<Field> m_fields;
    int m_fieldColumns = 0;
    int m_fieldRows = 0;
};

} // namespace zb
