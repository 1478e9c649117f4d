# 32-bit PC Linux with Debian's i686 cross compilers (gcc-i686-linux-gnu,
# g++-i686-linux-gnu): the tests' frozen wall clock that wine's 32-bit processes preload
# (the wine-clock preset, cmake/frozen-wall-clock.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUORVANE_TARGET_TRIPLE i686-linux-gnu)
set(QUORVANE_TARGET_ROOT /usr/${QUORVANE_TARGET_TRIPLE})

set(CMAKE_C_COMPILER ${QUORVANE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVANE_TARGET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH ${QUORVANE_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
