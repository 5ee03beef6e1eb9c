#pragma once

// Which wider instruction sets this processor runs, asked once per process, and which
// form of the hot loops a call takes. The hot loops of the flip, the ripple and the long
// row copies have forms built for AVX2 and AVX-512 beside their plain forms, each in a
// file of its own compiled for its instruction set; the flip's and the ripple's also have
// one for WebAssembly's 128-bit SIMD, in the module built with it. Every form gives the same
// frames, bit for bit, and the plain form runs everywhere else. A build with
// SEGUE_VECTOR_FORMS off compiles the plain forms alone.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(SEGUE_VECTOR_FORMS_OFF)
#define SEGUE_HAS_X86_VECTOR_FORMS 1
#else
#define SEGUE_HAS_X86_VECTOR_FORMS 0
#endif

// A WebAssembly module either validates with its SIMD128 instructions or does not load at
// all: built with them, it runs them.
#if defined(__wasm_simd128__)
#define SEGUE_HAS_WASM_SIMD_FORMS 1
#else
#define SEGUE_HAS_WASM_SIMD_FORMS 0
#endif

namespace segue {

inline bool processorRunsAvx2() {
#if SEGUE_HAS_X86_VECTOR_FORMS
    static const bool runs = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return runs;
#else
    return false;
#endif
}

// AVX-512 with its byte and word instructions (BW) and their 128- and 256-bit forms
// (VL): among them stores that write only the bytes a mask picks; on top of AVX2.
inline bool processorRunsAvx512bw() {
#if SEGUE_HAS_X86_VECTOR_FORMS
    static const bool runs = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    }();
    return runs;
#else
    return false;
#endif
}

// The forms of the hot loops, narrowest first: a limit allows the forms up to it. A build
// holds the plain form and either WebAssembly's or the x86 ones, each x86 form on top of
// the one before it.
enum class VectorForm : uint8_t { Plain, Simd128, Avx2, Avx512 };

inline const char* vectorFormName(VectorForm form) {
    switch (form) {
        case VectorForm::Plain: return "plain";
        case VectorForm::Simd128: return "simd128";
        case VectorForm::Avx2: return "avx2";
        case VectorForm::Avx512: return "avx512";
    }
    return "?";
}

// The form of that name (plain, simd128, avx2, avx512), if there is one.
inline std::optional<VectorForm> vectorFormNamed(const char* name) {
    for (const VectorForm form : {VectorForm::Plain, VectorForm::Simd128, VectorForm::Avx2, VectorForm::Avx512}) {
        if (std::strcmp(name, vectorFormName(form)) == 0) return form;
    }
    return std::nullopt;
}

inline bool processorRuns(VectorForm form) {
    switch (form) {
        case VectorForm::Plain: return true;
        case VectorForm::Simd128: return SEGUE_HAS_WASM_SIMD_FORMS != 0;
        case VectorForm::Avx2: return processorRunsAvx2();
        case VectorForm::Avx512: return processorRunsAvx512bw();
    }
    return false;
}

// The widest form a call may take, set only by test and benchmark programs, before they
// draw, to run a narrower form than the processor's widest (as on a processor without
// AVX2). The plug-ins never set it.
inline std::atomic<VectorForm> widestFormAllowed{VectorForm::Avx512};

inline void limitVectorForms(VectorForm widest) { widestFormAllowed.store(widest); }

// The widest form this processor runs, asked once per process.
inline VectorForm widestFormHere() {
    static const VectorForm widest = processorRuns(VectorForm::Avx512)    ? VectorForm::Avx512
                                     : processorRuns(VectorForm::Avx2)    ? VectorForm::Avx2
                                     : processorRuns(VectorForm::Simd128) ? VectorForm::Simd128
                                                                          : VectorForm::Plain;
    return widest;
}

// Whether the plain forms' processor has vectors for the compiler to use (x86-64's SSE2,
// ARM's NEON, WebAssembly's SIMD128), two doubles or many bytes at once. Without them,
// steps laid out for the compiler to take side by side can cost more than plain ones:
// the transitions pick their plain steps by it.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
constexpr bool kPlainStepsHaveVectors = true;
#else
constexpr bool kPlainStepsHaveVectors = false;
#endif

// Whether __builtin_prefetch asks the processor for anything. WebAssembly has no such
// instruction: there the builtin compiles to nothing, while the addresses it would have
// been given are still worked out.
#if defined(__wasm__)
constexpr bool kPrefetchReachesProcessor = false;
#else
constexpr bool kPrefetchReachesProcessor = true;
#endif

// The one choice of form: the widest that both the processor runs and the limit allows.
// Transitions ask once per call, when they are made; long row copies ask per copy.
inline VectorForm chosenVectorForm() {
    const VectorForm limit = widestFormAllowed.load(std::memory_order_relaxed);
    const VectorForm here = widestFormHere();
    if (here <= limit) return here;
    // Below the limit, a form of the other family (SIMD128 under AVX2) may not run here.
    for (auto form = static_cast<uint8_t>(limit); form > 0; --form) {
        if (processorRuns(static_cast<VectorForm>(form))) return static_cast<VectorForm>(form);
    }
    return VectorForm::Plain;
}

}  // namespace segue
