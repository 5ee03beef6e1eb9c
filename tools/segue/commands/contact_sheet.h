#pragma once

#include <cstdint>
#include <vector>

#include "tools/segue/media/picture.h"

namespace segue {

// A grid of frames, each shrunk into a thumbnail, with its elapsed time under it.
struct SheetLayout {
    static constexpr uint32_t kColumns = 4;
    static constexpr uint32_t kRows = 3;
    static constexpr uint32_t kCells = kColumns * kRows;
    static constexpr uint32_t kGap = 8;
    static constexpr uint32_t kLabelHeight = 20;
    uint32_t thumbWidth;
    uint32_t thumbHeight;
    uint32_t width;
    uint32_t height;
};

// Thumbnails keep the frame's shape and fit a 160 x 120 box.
SheetLayout sheetLayout(uint32_t frameWidth, uint32_t frameHeight);

// kCells times from 0 to the duration, evenly spaced (rounded down to whole ms).
std::vector<uint32_t> sheetTimes(uint32_t durationMs);

// Collects the frames one by one, in the order of sheetTimes.
class ContactSheet {
public:
    ContactSheet(uint32_t frameWidth, uint32_t frameHeight);
    void addFrame(const Picture& frame, uint32_t elapsedMs);
    const Picture& picture() const { return sheet_; }

private:
    SheetLayout layout_;
    Picture sheet_;
    uint32_t cells_ = 0;
};

}  // namespace segue
