/*
 * Measures flashes frame by frame: addFrame turns each sRGB pixel into linear luminance, updates
 * that pixel's running extremes and alternating direction, and fills two summed-area tables with
 * the pixels that changed brighter or darker in this or the previous frame. It then tests every
 * field position on the step grid with constant-time box sums and appends each alternating field
 * change to that field's list of frame numbers. maxFlashesPerSecond and changeFrames only read
 * those lists. Frames must arrive in display order, and the first one only seeds the extremes.
 */
#include "tools/flash_meter/flash_meter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace zb {
namespace {

const std::array<float, 256>& linearTable()
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[static_cast<std::size_t>(i)]
                = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

} // namespace

// The weights sum to 1, so white gives 1.0; each argument must lie in 0..255, as it indexes the
// table unchecked.
double FlashMeter::relativeLuminance(int r, int g, int b)
{
    const auto& lin = linearTable();
    return 0.2126 * lin[static_cast<std::size_t>(r)] + 0.7152 * lin[static_cast<std::size_t>(g)]
        + 0.0722 * lin[static_cast<std::size_t>(b)];
}

FlashMeter::FlashMeter(int width, int height, FlashMeterOptions options)
    : m_width(width)
    , m_height(height)
    , m_options(options)
{
    assert(width > 0 && height > 0 && options.step > 0);
    // A picture smaller than a field is one field, all of it.
    m_options.fieldWidth = std::min(m_options.fieldWidth, width);
    m_options.fieldHeight = std::min(m_options.fieldHeight, height);
    // Only positions that fit wholly inside the picture: 768 x 672 with 341 x 256 fields and step
    // 16 gives (768 - 341) / 16 + 1 = 27 columns and (672 - 256) / 16 + 1 = 27 rows.
    m_fieldColumns = (width - m_options.fieldWidth) / m_options.step + 1;
    m_fieldRows = (height - m_options.fieldHeight) / m_options.step + 1;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_low.resize(pixels);
    m_high.resize(pixels);
    m_direction.assign(pixels, 0);
    m_changedBefore.assign(pixels, 0);
    // The extra row and column stay zero, so a box at the top or left edge needs no special case.
    const auto sums = static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height + 1);
    m_upSums.assign(sums, 0);
    m_downSums.assign(sums, 0);
    m_fields.resize(static_cast<std::size_t>(m_fieldColumns) * static_cast<std::size_t>(m_fieldRows));
}

void FlashMeter::addFrame(std::span<const std::uint8_t> pixels, int channels)
{
    assert(pixels.size() >= static_cast<std::size_t>(m_width) * m_height * channels);
    const auto& lin = linearTable();
    const auto change = static_cast<float>(m_options.minimumChange);
    const auto darker = static_cast<float>(m_options.darkerBelow);
    const std::size_t stride = static_cast<std::size_t>(m_width) + 1;
    for (int y = 0; y < m_height; ++y) {
        std::int32_t upRow = 0;
        std::int32_t downRow = 0;
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
            const std::uint8_t* p = pixels.data() + i * channels;
            const float l = 0.2126f * lin[p[0]] + 0.7152f * lin[p[1]] + 0.0722f * lin[p[2]];
            std::int8_t changed = 0;
            if (m_frameCount == 0) {
                m_low[i] = m_high[i] = l;
            } else {
                // The extreme since the last change is the reference: a fade counts once it has gone far enough.
                if (m_direction[i] <= 0 && l - m_low[i] >= change && m_low[i] < darker)
                    changed = 1;
                else if (m_direction[i] >= 0 && m_high[i] - l >= change && l < darker)
                    changed = -1;
                // A change resets both extremes to the new level, so the next change is measured
                // from here: a pixel whose low is 0.05 and rises to 0.2 changes up, and after that
                // only a drop of 0.1 below its new high counts.
                if (changed != 0) {
                    m_direction[i] = changed;
                    m_low[i] = m_high[i] = l;
                } else {
                    m_low[i] = std::min(m_low[i], l);
                    m_high[i] = std::max(m_high[i], l);
                }
            }
            // A pixel counts if it changed now or in the previous frame, so a change split over
            // two frames is seen whole in the later one.
            upRow += (changed > 0 || m_changedBefore[i] > 0) ? 1 : 0;
            downRow += (changed < 0 || m_changedBefore[i] < 0) ? 1 : 0;
            m_changedBefore[i] = changed;
            const std::size_t s = (static_cast<std::size_t>(y) + 1) * stride + x + 1;
            // The row's running total plus the entry above is the count over the rectangle from
            // the origin to this pixel inclusive.
            m_upSums[s] = m_upSums[s - stride] + upRow;
            m_downSums[s] = m_downSums[s - stride] + downRow;
        }
    }

    const int area = m_options.fieldWidth * m_options.fieldHeight;
    // For 341 x 256 at 0.25: 87296 px, so 21824 must change.
    const auto needed = static_cast<std::int32_t>(std::ceil(area * m_options.areaShare));
    const auto boxSum = [&](const std::vector<std::int32_t>& sums, int x0, int y0) {
        const int x1 = x0 + m_options.fieldWidth;
        const int y1 = y0 + m_options.fieldHeight;
        return sums[y1 * stride + x1] - sums[y0 * stride + x1] - sums[y1 * stride + x0] + sums[y0 * stride + x0];
    };
    if (m_frameCount > 0) {
        for (int row = 0; row < m_fieldRows; ++row) {
            for (int column = 0; column < m_fieldColumns; ++column) {
                Field& field = m_fields[static_cast<std::size_t>(row) * m_fieldColumns + column];
                const int x0 = column * m_options.step;
                const int y0 = row * m_options.step;
                int direction = 0;
                // A field that has not changed yet may go either way; when both totals qualify,
                // only the brighter change is taken.
                if (field.lastDirection <= 0 && boxSum(m_upSums, x0, y0) >= needed)
                    direction = 1;
                else if (field.lastDirection >= 0 && boxSum(m_downSums, x0, y0) >= needed)
                    direction = -1;
                if (direction != 0) {
                    field.lastDirection = direction;
                    // The frame's zero-based index, read before the count is raised.
                    field.changes.push_back(m_frameCount);
                }
            }
        }
    }
    ++m_frameCount;
}

int FlashMeter::maxFlashesPerSecond() const
{
    const double second = m_options.framesPerSecond;
    std::size_t most = 0;
    for (const Field& field : m_fields) {
        for (std::size_t first = 0; first < field.changes.size(); ++first) {
            std::size_t last = first;
            // Counts the changes less than one second of frames after the first; at 60 fps,
            // changes at 0, 5, ..., 30 are 7, which the halving below turns into 3 flashes.
            while (last < field.changes.size() && field.changes[last] - field.changes[first] < second)
                ++last;
            most = std::max(most, last - first);
        }
    }
    return static_cast<int>(most / 2);
}

std::vector<int> FlashMeter::changeFrames() const
{
    std::vector<int> frames;
    for (const Field& field : m_fields)
        frames.insert(frames.end(), field.changes.begin(), field.changes.end());
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

} // namespace zb
