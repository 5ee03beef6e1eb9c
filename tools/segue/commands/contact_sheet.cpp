/*
 * Builds one picture out of a run of frames. sheetLayout derives all sizes from the frame's shape,
 * the constructor fills a sheet of that size with the background, and each addFrame shrinks a
 * frame into the next free cell and writes its time below. Pixels are three bytes each with no
 * padding between rows, which the offsets here rely on. Labels are clipped pixel by pixel, but
 * thumbnails are not: they fit only because the layout made room.
 */
#include "tools/segue/commands/contact_sheet.h"

#include <algorithm>
#include <array>
#include <string>

#include "tools/segue/media/resample.h"

namespace segue {

namespace {

constexpr uint32_t kThumbBoxWidth = 160;
constexpr uint32_t kThumbBoxHeight = 120;
// One value serves all three channels, so background and ink are greys.
constexpr uint8_t kBackground = 0x20;
constexpr uint8_t kInk = 0xE8;

// A 5 x 7 bitmap font of just what the labels need: digits, "ms" and a space.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Doubled, a glyph is 10 x 14 pixels, which leaves 3 above and below it in the 20-pixel label
// strip.
constexpr int kGlyphScale = 2;
// One empty column follows each glyph: (5 + 1) * 2 = 12 pixels.
constexpr int kGlyphAdvance = (kGlyphWidth + 1) * kGlyphScale;

using Glyph = std::array<const char*, kGlyphHeight>;

// Each row must be exactly kGlyphWidth characters, since drawLabel indexes it without a length
// check. Any other character, the space included, is blank but still moves the pen.
Glyph glyphOf(char c) {
    switch (c) {
        case '0': return {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."};
        case '1': return {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
        case '2': return {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"};
        case '3': return {"####.", "....#", "....#", ".###.", "....#", "....#", "####."};
        case '4': return {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."};
        case '5': return {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."};
        case '6': return {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."};
        case '7': return {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."};
        case '8': return {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."};
        case '9': return {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."};
        case 'm': return {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"};
        case 's': return {".....", ".....", ".####", "#....", ".###.", "....#", "####."};
        default: return {".....", ".....", ".....", ".....", ".....", ".....", "....."};
    }
}

void setPixel(Picture& picture, uint32_t x, uint32_t y, uint8_t value) {
    if (x >= picture.width || y >= picture.height) return;
    uint8_t* rgb = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
    rgb[0] = rgb[1] = rgb[2] = value;
}

// Draws the text with its top edge at `top`, centred on `centreX`.
void drawLabel(Picture& picture, const std::string& text, uint32_t centreX, uint32_t top) {
    // The last glyph needs no gap after it: "500 ms" is 6 * 12 - 2 = 70 pixels wide.
    const int textWidth = static_cast<int>(text.size()) * kGlyphAdvance - kGlyphScale;
    int penX = static_cast<int>(centreX) - textWidth / 2;
    for (const char c : text) {
        const Glyph glyph = glyphOf(c);
        // On a very narrow sheet the label can start left of the edge: a centre at 8 puts a
        // 70-pixel label at -27. The sign is tested before the cast, which would otherwise wrap;
        // setPixel clips the right and the bottom.
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int column = 0; column < kGlyphWidth; ++column)
                if (glyph[row][column] == '#')
                    for (int dy = 0; dy < kGlyphScale; ++dy)
                        for (int dx = 0; dx < kGlyphScale; ++dx)
                            if (penX + column * kGlyphScale + dx >= 0)
                                setPixel(picture, static_cast<uint32_t>(penX + column * kGlyphScale + dx),
                                         top + static_cast<uint32_t>(row * kGlyphScale + dy), kInk);
        penX += kGlyphAdvance;
    }
}

// Copies row by row without clipping, so the thumbnail must lie wholly inside the sheet.
void paste(Picture& sheet, const Picture& thumb, uint32_t left, uint32_t top) {
    for (uint32_t y = 0; y < thumb.height; ++y)
        std::copy_n(thumb.rgb.data() + static_cast<size_t>(y) * thumb.width * 3, thumb.width * 3,
                    sheet.rgb.data() + ((static_cast<size_t>(top) + y) * sheet.width + left) * 3);
}

}  // namespace

// Expects both sides to be at least 1. A 1920 x 1080 frame compares 230400 with 172800, so it
// takes the full width of 160 and a height of 160 * 1080 / 1920 = 90; its sheet is 680 x 362.
SheetLayout sheetLayout(uint32_t frameWidth, uint32_t frameHeight) {
    SheetLayout layout{};
    // Fit the box: whichever side meets it first, the other follows the frame's shape.
    if (uint64_t{frameWidth} * kThumbBoxHeight >= uint64_t{frameHeight} * kThumbBoxWidth) {
        layout.thumbWidth = kThumbBoxWidth;
        layout.thumbHeight = static_cast<uint32_t>(uint64_t{kThumbBoxWidth} * frameHeight / frameWidth);
    } else {
        layout.thumbHeight = kThumbBoxHeight;
        layout.thumbWidth = static_cast<uint32_t>(uint64_t{kThumbBoxHeight} * frameWidth / frameHeight);
    }
    // Long thin frames round down to nothing: 16384 x 1 would give a height of 0.
    layout.thumbWidth = std::max(layout.thumbWidth, 1u);
    layout.thumbHeight = std::max(layout.thumbHeight, 1u);
    // Each cell brings one gap, and the last term adds the one at the far edge.
    layout.width = SheetLayout::kColumns * (layout.thumbWidth + SheetLayout::kGap) + SheetLayout::kGap;
    layout.height =
        SheetLayout::kRows * (layout.thumbHeight + SheetLayout::kLabelHeight + SheetLayout::kGap) + SheetLayout::kGap;
    return layout;
}

// Dividing by one less than kCells puts the last time exactly on the duration: 1000 ms gives 0,
// 90, 181 and so on to 1000. The product is 64-bit so long durations do not wrap, and durations
// under 11 ms repeat times.
std::vector<uint32_t> sheetTimes(uint32_t durationMs) {
    std::vector<uint32_t> times;
    for (uint32_t cell = 0; cell < SheetLayout::kCells; ++cell)
        times.push_back(static_cast<uint32_t>(uint64_t{durationMs} * cell / (SheetLayout::kCells - 1)));
    return times;
}

ContactSheet::ContactSheet(uint32_t frameWidth, uint32_t frameHeight) : layout_(sheetLayout(frameWidth, frameHeight)) {
    sheet_.width = layout_.width;
    sheet_.height = layout_.height;
    sheet_.rgb.assign(static_cast<size_t>(sheet_.width) * sheet_.height * 3, kBackground);
}

void ContactSheet::addFrame(const Picture& frame, uint32_t elapsedMs) {
    // Frames beyond the last cell are dropped silently.
    if (cells_ >= SheetLayout::kCells) return;
    // Cells fill left to right, then down: the sixth frame has index 5 and lands in column 1, row
    // 1.
    const uint32_t column = cells_ % SheetLayout::kColumns;
    const uint32_t row = cells_ / SheetLayout::kColumns;
    ++cells_;
    const uint32_t left = SheetLayout::kGap + column * (layout_.thumbWidth + SheetLayout::kGap);
    const uint32_t top =
        SheetLayout::kGap + row * (layout_.thumbHeight + SheetLayout::kLabelHeight + SheetLayout::kGap);
    paste(sheet_, coverPicture(frame, layout_.thumbWidth, layout_.thumbHeight), left, top);
    const uint32_t labelTop = top + layout_.thumbHeight + (SheetLayout::kLabelHeight - kGlyphHeight * kGlyphScale) / 2;
    drawLabel(sheet_, std::to_string(elapsedMs) + " ms", left + layout_.thumbWidth / 2, labelTop);
}

}  // namespace segue
