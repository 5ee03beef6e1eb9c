// Copying pieces of rows: every length and alignment moves exactly the piece's bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/pixels.h"

namespace segue {
namespace {

// Copies a patterned piece between two guarded buffers for each pairing of length and offsets,
// then checks the whole destination, so a stray write into the guards fails as surely as a wrong
// byte inside.
TEST(RowPieceCopy, MovesExactlyThePieceWhateverItsLengthAndAlignment) {
    constexpr size_t kGuard = 80;
    for (const size_t bytes : {size_t{1}, size_t{63}, size_t{511}, size_t{512}, size_t{513}, size_t{575}, size_t{576},
                               size_t{640}, size_t{767}, size_t{768}, size_t{831}, size_t{4095}, size_t{7680}}) {
        for (const size_t destOffset : {size_t{0}, size_t{1}, size_t{2}, size_t{63}}) {
            for (const size_t srcOffset : {size_t{0}, size_t{1}, size_t{4}, size_t{60}, size_t{64}}) {
                // The extra 64 bytes absorb the largest offset: with srcOffset 64 the piece starts
                // at 144 and still leaves 80 bytes behind it.
                std::vector<uint8_t> src(bytes + 2 * kGuard + 64);
                std::vector<uint8_t> dest(bytes + 2 * kGuard + 64, 0xA5);
                // Stepping by 7, which is odd, repeats only after 256 bytes, so a piece read from
                // a slightly shifted position cannot match.
                for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
                const std::vector<uint8_t> untouched = dest;
                uint8_t* destPiece = dest.data() + kGuard + destOffset;
                const uint8_t* srcPiece = src.data() + kGuard + srcOffset;
                copyRowPiece(chosenVectorForm(), destPiece, srcPiece, bytes);
                for (size_t i = 0; i < dest.size(); ++i) {
                    const bool inPiece = dest.data() + i >= destPiece && dest.data() + i < destPiece + bytes;
                    const uint8_t expected = inPiece ? srcPiece[dest.data() + i - destPiece] : untouched[i];
                    // The assertion ends the test at the first wrong byte, so one bad copy does
                    // not print thousands of failures.
                    ASSERT_EQ(dest[i], expected)
                        << bytes << " bytes, dest +" << destOffset << ", src +" << srcOffset << ": byte " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace segue
