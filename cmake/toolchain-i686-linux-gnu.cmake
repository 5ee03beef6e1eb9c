# Builds for 32-bit x86 Linux with the system's compiler in its 32-bit mode (Debian:
# g++-multilib) and runs what it builds under user-mode emulation (qemu-user-static),
# for machines whose kernel runs no 32-bit code. The emulator is told that the processor
# has no AVX2: it executes some AVX2 instructions wrongly, and only the plain forms may
# run under it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
find_program(CMAKE_C_COMPILER NAMES gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES g++ REQUIRED)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

find_program(SEGUE_QEMU_I386 NAMES qemu-i386-static qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SEGUE_QEMU_I386} -cpu max,-avx2)
