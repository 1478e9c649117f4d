# Cross build for 32-bit Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-i686):
# one quorvane.exe that runs on 32-bit and 64-bit Windows alike. The tests run under wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# (`make windows` does this, prepares wine's prefix inside the build folder and runs the
# whole suite.) GoogleTest is then built from /usr/src/googletest with the cross compiler
# (cmake/googletest.cmake); nothing from the build machine's /usr/include or /usr/lib is used.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUORVANE_TARGET_TRIPLE i686-w64-mingw32)
set(QUORVANE_TARGET_ROOT /usr/${QUORVANE_TARGET_TRIPLE})

# The -posix thread model: GoogleTest needs std::mutex, which GCC 12's -win32 model lacks.
set(CMAKE_C_COMPILER ${QUORVANE_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVANE_TARGET_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVANE_TARGET_TRIPLE}-windres)

# Every program fully static: the C++ runtime and winpthreads linked in, so quorvane.exe
# needs no DLL beside it. Windows 7 and later (the console handling asks for no more).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")

# Headers and libraries for the target only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH ${QUORVANE_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the cross-built programs (test discovery and ctest) under wine, in the prefix that
# `make windows` keeps inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all wine)
