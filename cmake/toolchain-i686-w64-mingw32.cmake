# Cross-compiles for 32-bit Windows with mingw-w64 (Debian: g++-mingw-w64-i686).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SEGUE_MINGW_TRIPLE i686-w64-mingw32)
# A 32-bit host calls with the stack aligned to 4 bytes only: every function that keeps
# 16-byte values on the stack realigns it on entry, whatever the compiler's default.
set(SEGUE_MINGW_FLAGS -mstackrealign)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
