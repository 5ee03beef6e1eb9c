/*
 * Redraws part of an RGB picture at another size, one axis at a time. axisTaps turns each axis
 * into weighted lists of source samples, and resampleRegion applies the column lists first and the
 * row lists second, holding floats in between so that rounding happens once. coverPicture and
 * containPicture only work out geometry: the first chooses a centred source region to pass on, the
 * second shrinks or enlarges the whole source and pastes it onto a filled frame.
 */
#include "tools/segue/media/resample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace segue {

namespace {

// How much each source sample adds to one output sample along one axis.
struct Tap {
    // Already clamped to the axis, so it is used as an offset without another check.
    uint32_t index;
    // The weights of one output sample add up to 1 apart from rounding, which keeps a flat colour
    // unchanged.
    float weight;
};

// The taps of every output sample along one axis: the output samples evenly divide
// [start, start + extent) of a source axis of `count` samples.
std::vector<std::vector<Tap>> axisTaps(uint32_t count, double start, double extent, uint32_t outCount) {
    const double step = extent / outCount;
    const auto last = static_cast<int64_t>(count) - 1;
    // Positions beyond either end use the edge sample, so a region reaching past the picture
    // repeats its border.
    auto clampIndex = [last](int64_t i) { return static_cast<uint32_t>(std::clamp<int64_t>(i, 0, last)); };
    std::vector<std::vector<Tap>> taps(outCount);
    for (uint32_t i = 0; i < outCount; ++i) {
        const double from = start + i * step;
        const double to = from + step;
        if (step > 1.0) {
            // Shrinking: the area of every source sample the output sample covers.
            for (auto j = static_cast<int64_t>(std::floor(from)); j < to; ++j) {
                // For 3 samples drawn as 2, step is 1.5: output 0 covers all of sample 0 and half
                // of sample 1, giving weights 2/3 and 1/3.
                const double covered = std::min<double>(to, j + 1) - std::max<double>(from, j);
                if (covered > 0) taps[i].push_back({clampIndex(j), static_cast<float>(covered / step)});
            }
        } else {
            // Enlarging: linear between the two source samples around the centre.
            const double centre = (from + to) / 2 - 0.5;
            const double below = std::floor(centre);
            const auto fraction = static_cast<float>(centre - below);
            taps[i].push_back({clampIndex(static_cast<int64_t>(below)), 1.0f - fraction});
            taps[i].push_back({clampIndex(static_cast<int64_t>(below) + 1), fraction});
        }
    }
    return taps;
}

}  // namespace

Picture resampleRegion(const Picture& source, const Region& region, uint32_t outWidth, uint32_t outHeight) {
    const auto columns = axisTaps(source.width, region.left, region.width, outWidth);
    const auto rows = axisTaps(source.height, region.top, region.height, outHeight);
    // Starts at the opposite extremes so that the first tap sets both bounds.
    uint32_t firstRow = source.height;
    uint32_t lastRow = 0;
    for (const auto& taps : rows)
        for (const Tap& tap : taps) firstRow = std::min(firstRow, tap.index), lastRow = std::max(lastRow, tap.index);

    // Across first, only the source rows that the output needs, then down.
    const size_t across = static_cast<size_t>(outWidth) * 3;
    std::vector<float> narrowed((lastRow - firstRow + 1) * across);
    for (uint32_t y = firstRow; y <= lastRow; ++y) {
        const uint8_t* in = source.rgb.data() + static_cast<size_t>(y) * source.width * 3;
        float* out = narrowed.data() + (y - firstRow) * across;
        for (uint32_t x = 0; x < outWidth; ++x)
            for (const Tap& tap : columns[x])
                for (int c = 0; c < 3; ++c) out[x * 3 + c] += tap.weight * in[tap.index * 3 + c];
    }
    Picture result{outWidth, outHeight, std::vector<uint8_t>(static_cast<size_t>(outHeight) * across)};
    std::vector<float> sum(across);
    for (uint32_t y = 0; y < outHeight; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Tap& tap : rows[y]) {
            const float* in = narrowed.data() + (tap.index - firstRow) * across;
            for (size_t i = 0; i < across; ++i) sum[i] += tap.weight * in[i];
        }
        uint8_t* out = result.rgb.data() + y * across;
        // Adding 0.5 makes the cast round to nearest; the clamp keeps white, 255.5 after the
        // addition, from passing 255.
        for (size_t i = 0; i < across; ++i) out[i] = static_cast<uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
    }
    return result;
}

Picture coverPicture(const Picture& source, uint32_t width, uint32_t height) {
    if (source.width == width && source.height == height) return source;
    // The larger ratio fills both sides. A 400x300 source for 200x200 has ratios 0.5 and 0.667, so
    // a 300x300 region starting at left 50 is shown.
    const double scale =
        std::max(static_cast<double>(width) / source.width, static_cast<double>(height) / source.height);
    const double shownWidth = width / scale;
    const double shownHeight = height / scale;
    const Region centred{(source.width - shownWidth) / 2, (source.height - shownHeight) / 2, shownWidth, shownHeight};
    return resampleRegion(source, centred, width, height);
}

Picture containPicture(const Picture& source, uint32_t width, uint32_t height, Colour background) {
    if (source.width == width && source.height == height) return source;
    const double scale =
        std::min(static_cast<double>(width) / source.width, static_cast<double>(height) / source.height);
    const auto inner = [scale](uint32_t side, uint32_t most) {
        // A very thin picture could round to 0, so a side keeps at least 1 pixel; the upper bound
        // keeps the paste below inside the frame.
        return std::clamp<uint32_t>(static_cast<uint32_t>(std::lround(side * scale)), 1, most);
    };
    const uint32_t innerWidth = inner(source.width, width);
    const uint32_t innerHeight = inner(source.height, height);
    const Picture scaled =
        resampleRegion(source, Region{0, 0, static_cast<double>(source.width), static_cast<double>(source.height)},
                       innerWidth, innerHeight);
    Picture framed{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (size_t i = 0; i < framed.rgb.size(); i += 3) {
        framed.rgb[i] = background.r;
        framed.rgb[i + 1] = background.g;
        framed.rgb[i + 2] = background.b;
    }
    // An odd leftover pixel goes to the right or bottom bar, as the division rounds down.
    const uint32_t left = (width - innerWidth) / 2;
    const uint32_t top = (height - innerHeight) / 2;
    for (uint32_t y = 0; y < innerHeight; ++y) {
        const uint8_t* row = scaled.rgb.data() + static_cast<size_t>(y) * innerWidth * 3;
        std::copy(row, row + static_cast<size_t>(innerWidth) * 3,
                  framed.rgb.data() + (static_cast<size_t>(top + y) * width + left) * 3);
    }
    return framed;
}

}  // namespace segue
