/* A DLL of the plug-ins' shape whose CGEffect stores a vector on the stack with an
 * aligned move, as the compiler may spill an AVX2 value: scripts/test-windows.sh builds
 * it without the assembler's unaligned-move option to show that
 * scripts/check-dll-tables.sh finds the move, and with it to show that the move is gone. */
#include <stdint.h>

#if defined(__x86_64__)
#define STACK_POINTER "%%rsp"
#else
#define STACK_POINTER "%%esp"
#endif

int32_t __cdecl CGEffect(void* screen, void* work, void* from, void* to, uint32_t reserved, uint32_t param1,
                         uint32_t param2, int32_t* running, void* screenRect) {
    (void)screen, (void)work, (void)from, (void)to, (void)reserved, (void)param1, (void)param2, (void)screenRect;
    // clang-format off
    __asm__ volatile("sub $64, " STACK_POINTER "\n\t"
                     "vmovdqa %%ymm0, (" STACK_POINTER ")\n\t"
                     "add $64, " STACK_POINTER
                     :
                     :
                     : "memory");
    // clang-format on
    return *running;
}
