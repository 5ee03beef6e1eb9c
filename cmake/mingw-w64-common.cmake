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
