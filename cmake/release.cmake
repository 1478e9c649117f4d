# The release. Its number is set once, in the root project(... VERSION ...); the archives
# and packages are named after PROJECT_VERSION, and code that shows it reads the compile
# definition QUORVANE_RELEASE. The screens keep their own fixed text "3.00" (kVersionText),
# whatever a release is called.
#
# QUORVANE_STATIC links the program fully statically, with no dynamic loader and no shared
# library, so the program of a release archive starts on any Linux of the last years
# whatever its C library (dist/make-dist.sh builds the archives with it).
option(QUORVANE_STATIC "Link the program fully statically (release archives)" OFF)

if(TARGET quorvane)
  target_compile_definitions(quorvane PRIVATE QUORVANE_RELEASE="${PROJECT_VERSION}")
  if(QUORVANE_STATIC)
    target_link_options(quorvane PRIVATE -static)
  endif()
endif()

# The release number for scripts that work on a build folder (dist/make-dist.sh).
file(WRITE ${CMAKE_BINARY_DIR}/quorvane-release.txt "${PROJECT_VERSION}\n")
