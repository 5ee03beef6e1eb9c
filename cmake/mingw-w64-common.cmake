# What both mingw-w64 toolchains share; SEGUE_MINGW_TRIPLE names the target.
# The posix thread model, whatever the system's default: its C++ library has the
# std::mutex that googletest needs. Binaries link with -static, so its thread runtime
# ends up inside them and no DLL of the compiler's is ever needed.
find_program(CMAKE_CXX_COMPILER NAMES ${SEGUE_MINGW_TRIPLE}-g++-posix ${SEGUE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${SEGUE_MINGW_TRIPLE}-gcc-posix ${SEGUE_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SEGUE_MINGW_TRIPLE}-windres)
find_program(CMAKE_OBJDUMP NAMES ${SEGUE_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${SEGUE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows keeps the stack aligned to 16 bytes at most (4 in 32-bit code), and the
# compiler does not realign it for the 32- and 64-byte spills of AVX2 and AVX-512 values;
# it may still spill them with aligned moves. The assembler turns every aligned vector
# move into its unaligned form, which costs nothing on aligned data and cannot fault.
# scripts/check-dll-tables.sh holds the DLLs to it.
# SEGUE_MINGW_FLAGS: what the architecture's own toolchain file adds.
set(CMAKE_C_FLAGS_INIT "${SEGUE_MINGW_FLAGS} -Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "${SEGUE_MINGW_FLAGS} -Wa,-muse-unaligned-vector-move")
