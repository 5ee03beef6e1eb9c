// The ripple's AVX-512 steps, built with this file's own instruction-set flags. Everything
// here besides the functions of ripple/ripple_forms.h stays inside this file.

#include <immintrin.h>

#include <cstdint>

#include "ripple/ripple_forms.h"
#include "ripple/ripple_row_moves.h"
#include "ripple/ripple_vector_steps.h"

namespace segue::ripple {

int32_t rowMovesAvx512(int32_t firstAbsDx, int32_t absDy, int32_t count, const FrameWave& wave, double* moveX,
                       double* moveY) {
    return rowMovesSideBySide<8>(firstAbsDx, absDy, count, wave, moveX, moveY);
}

// A byte-masked store leaves the bytes its mask leaves out unwritten, so byte 3 of every
// pixel is never touched.
int32_t blendSamplesIntoWorkAvx512(const RowSampling& sampling, const uint32_t* samples, int32_t count, int32_t ahead,
                                   uint8_t* work) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        prefetchEightAhead(sampling, samples, i, ahead);
        _mm256_mask_storeu_epi8(work + static_cast<size_t>(i) * sizeof(uint32_t), 0x77777777u,
                                blendEight<uint32_t>(sampling, samples + i));
    }
    return i;
}

int32_t readCopyIntoWorkAvx512(const uint8_t* copy, const uint32_t* samples, int32_t count, int32_t ahead,
                               uint8_t* work) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        prefetchEightAheadInCopy(copy, samples, i, ahead);
        _mm256_mask_storeu_epi8(work + static_cast<size_t>(i) * sizeof(uint32_t), 0x77777777u,
                                eightWordsInCopy(copy, samples + i));
    }
    return i;
}

}  // namespace segue::ripple
