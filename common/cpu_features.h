#pragma once

// Which wider instruction sets this processor runs, asked once per process. The hot
// loops of some transitions have a form built for AVX2 beside their plain form; both
// give the same frames, bit for bit, and the plain form runs everywhere else. A build
// with SEGUE_VECTOR_FORMS off compiles the plain forms alone.

#if (defined(__x86_64__) || defined(__i386__)) && !defined(SEGUE_VECTOR_FORMS_OFF)
#define SEGUE_HAS_X86_VECTOR_FORMS 1
#else
#define SEGUE_HAS_X86_VECTOR_FORMS 0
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

}  // namespace segue
