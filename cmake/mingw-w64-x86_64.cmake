# Cross-builds the Windows programs with Debian's mingw-w64 (the posix
# threading flavour, whose C++ library has std::thread and std::mutex):
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Every program is linked statically, so each .exe is one file to copy.
# Where wine is installed, CTest runs the test programs under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRASK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRASK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRASK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRASK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRASK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian 12 puts the 64-bit loader on PATH as `wine`; elsewhere it may be
# `wine64`, or only /usr/lib/wine/wine64.
find_program(VELTRASK_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VELTRASK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRASK_WINE})
endif()
