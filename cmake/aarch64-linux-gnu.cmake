# Cross build for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5 on a 64-bit system) with
# Debian's cross compilers (g++-aarch64-linux-gnu). The tests run through qemu-user:
# qemu-aarch64 with the target's libraries from /usr/aarch64-linux-gnu.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# GoogleTest is then built from /usr/src/googletest with the cross compiler (see
# cmake/googletest.cmake); nothing from the build machine's /usr/include or /usr/lib is used.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUORVANE_TARGET_TRIPLE aarch64-linux-gnu)
set(QUORVANE_TARGET_ROOT /usr/${QUORVANE_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${QUORVANE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVANE_TARGET_TRIPLE}-g++)

# Debian's cross compilers search the build machine's /usr/include after their own headers;
# -isysroot takes it off the search path, so a header missing for the target fails the build
# instead of coming from the build machine.
set(CMAKE_C_FLAGS_INIT "-isysroot ${QUORVANE_TARGET_ROOT}")
set(CMAKE_CXX_FLAGS_INIT "-isysroot ${QUORVANE_TARGET_ROOT}")

set(CMAKE_FIND_ROOT_PATH ${QUORVANE_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Runs the cross-built programs: the test discovery, ctest, and (through the wrapper that
# cmake/emulator.cmake writes) the tests that start the program.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${QUORVANE_TARGET_ROOT})
