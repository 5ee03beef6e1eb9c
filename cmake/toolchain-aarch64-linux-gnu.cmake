# Builds for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu) and
# runs what it builds under user-mode emulation (qemu-user-static), with the cross
# toolchain's own C and C++ libraries. Only the plain forms exist there. GCC contracts
# into fused multiply-adds by default on ARM64; the project's -ffp-contract=off, set for
# every build, keeps the frames those of every other build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SEGUE_AARCH64_TRIPLE aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${SEGUE_AARCH64_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SEGUE_AARCH64_TRIPLE}-g++ REQUIRED)
set(CMAKE_LIBRARY_ARCHITECTURE ${SEGUE_AARCH64_TRIPLE})
set(SEGUE_AARCH64_SYSROOT /usr/${SEGUE_AARCH64_TRIPLE})

# Headers-only packages of the build machine (googletest's sources, frei0r.h) are found
# where they are; libraries and programs only for the target.
set(CMAKE_FIND_ROOT_PATH ${SEGUE_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(SEGUE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SEGUE_QEMU_AARCH64} -L ${SEGUE_AARCH64_SYSROOT})
