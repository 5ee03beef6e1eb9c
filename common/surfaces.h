#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/effect_context.h"
#include "segue/cgeffect.h"

namespace segue {

// Rows every host may count on without the frame allocating anything.
constexpr uint32_t kMaxRows = 768;
// The tallest surface whose rows the frame will table; taller ones are refused.
constexpr uint32_t kMaxTableRows = 16384;

// Row start addresses of one surface. Up to kMaxRows entries live inside the table;
// a taller surface gets its entries allocated once, before the frame loop starts.
template <class Byte>
class RowTable {
public:
    RowTable() = default;
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;

    // Makes room for `rows` entries; false when that is more than kMaxTableRows or the
    // memory cannot be had.
    bool reserve(uint32_t rows);
    // Entry i becomes base + i * stride for i = 0 .. rows - 1 (rows as reserved).
    void fill(Byte* base, uint32_t stride, uint32_t rows);
    Byte* const* entries() const { return rows_; }

private:
    std::array<Byte*, kMaxRows> inlineRows_{};
    std::unique_ptr<Byte*[]> heapRows_;
    Byte** rows_ = inlineRows_.data();
    uint32_t capacity_ = kMaxRows;
};

// What the three locks of a call reported, in the order they were taken.
struct SurfaceSnapshot {
    SurfaceInfo to;
    SurfaceInfo from;
    SurfaceInfo work;
};

// Locks and at once unlocks toSurface, fromSurface and workSurface, in that order, into
// one description record that is cleared only once.
SurfaceSnapshot takeSnapshot(IDirectDrawSurface7* toSurface, IDirectDrawSurface7* fromSurface,
                             IDirectDrawSurface7* workSurface);

// Whether drawing with toSurface's stride and workSurface's size and depth stays inside
// all three surfaces. The frame refuses anything else as one decision: no frame is drawn.
bool surfacesAreDrawable(const SurfaceSnapshot& snapshot);

// Why a snapshot is not drawable, in the order the decision above tests; the first
// reason that holds is named.
enum class SurfaceFault {
    kNone,
    kBitCount,      // the work surface is neither 16 nor 32 bits deep
    kNullPixels,    // a surface has no pixel address
    kTooTall,       // more rows than a transition can count
    kPitch,         // a stride that is not positive, or shorter than a row
    kSmallPicture,  // a picture smaller or shallower than the work surface, or with a shorter pitch
    kOverlap,       // the work surface shares bytes with a picture
};
SurfaceFault surfaceFault(const SurfaceSnapshot& snapshot);

// The surfaces of one call as the transition sees them: the context and its row tables.
class EffectSurfaces {
public:
    EffectSurfaces(IDirectDrawSurface7* workSurface, IDirectDrawSurface7* fromSurface, IDirectDrawSurface7* toSurface,
                   uint32_t param1, uint32_t param2, bool withRowTables);
    // Surfaces already described, as by a caller that owns their memory.
    EffectSurfaces(const SurfaceSnapshot& snapshot, bool withRowTables);
    EffectSurfaces(const EffectSurfaces&) = delete;
    EffectSurfaces& operator=(const EffectSurfaces&) = delete;

    bool drawable() const { return drawable_; }
    // Points the surfaces at other memory: the same decision, taken afresh. Row tables
    // already reserved for as many rows are reused, not allocated again.
    void rebind(const SurfaceSnapshot& snapshot);
    // Makes room in the row tables (when asked for) for `rows` rows ahead of any rebind;
    // false when that is more than kMaxTableRows or the memory cannot be had.
    bool reserveRowTables(uint32_t rows);
    // Fills the row tables (when asked for); only for drawable surfaces.
    void fillRowTables();
    const EffectContext& context() const { return context_; }
    const SurfaceSnapshot& snapshot() const { return snapshot_; }

private:
    SurfaceSnapshot snapshot_;
    EffectContext context_;
    bool withRowTables_;
    bool drawable_;
    RowTable<uint8_t> workRows_;
    RowTable<const uint8_t> fromRows_;
    RowTable<const uint8_t> toRows_;
};

// The present: the whole work surface into screenRect of the screen.
void present(IDirectDrawSurface7* screenSurface, IDirectDrawSurface7* workSurface, RECT* screenRect);
// The final copy: the whole incoming picture into the whole work surface.
void copyIncomingIntoWork(IDirectDrawSurface7* workSurface, IDirectDrawSurface7* toSurface);

}  // namespace segue
