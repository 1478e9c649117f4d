# GoogleTest for the tests. A native build uses the installed library (libgtest-dev); a
# cross build compiles it from Debian's sources in /usr/src/googletest with the cross
# compiler, because the installed library is built for the build machine.
if(CMAKE_CROSSCOMPILING)
  set(QUORVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
  if(NOT EXISTS ${QUORVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "A cross build needs the GoogleTest sources in ${QUORVANE_GOOGLETEST_SOURCE} "
                        "(Debian: googletest, installed with libgtest-dev)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUORVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
