# QUORVANE.EXE, the program for DOS itself on a 486 or later, built with Debian's 32-bit
# g++ (the i686 cross compiler, g++-i686-linux-gnu, with its libstdc++, libsupc++,
# libgcc_eh and libgcc) and linked with the project's own start-up and C runtime
# (dos/runtime/, cmake/dos-program.cmake) into build-dos/QUORVANE.EXE:
#
#   cmake --workflow --preset dos
#
# (`make dos` does this.) Nothing of the build machine's C library is linked.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i486)
set(QUORVANE_DOS ON)

set(QUORVANE_DOS_TOOL_PREFIX i686-linux-gnu-)
set(CMAKE_C_COMPILER ${QUORVANE_DOS_TOOL_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${QUORVANE_DOS_TOOL_PREFIX}g++)

# Code for a 486 at fixed addresses (the image is linked at offset 0), each function and
# datum in a section of its own for the linker to drop what is unused; no stack protector
# and no CET (the runtime has no guard and a 486 no ENDBR32).
set(QUORVANE_DOS_FLAGS "-m32 -march=i486 -fno-pic -fno-pie -ffunction-sections -fdata-sections -fno-stack-protector -fcf-protection=none")
set(CMAKE_C_FLAGS_INIT "${QUORVANE_DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${QUORVANE_DOS_FLAGS}")
# The compilers are tried on libraries: a program needs the start-up, which the build makes.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
