# The tests' frozen wall clock (tests/frozen_wall_clock.c): a 32-bit Linux preload library
# for wine's processes in `make windows-demo-compare`, alone in a tree of its own built with
# the i686 cross compiler (the wine-clock preset: build-windows/wine-clock/
# frozen_wall_clock.so). Included from the root CMakeLists instead of everything else.
enable_language(C)
add_library(frozen_wall_clock SHARED ${CMAKE_SOURCE_DIR}/tests/frozen_wall_clock.c)
set_target_properties(frozen_wall_clock PROPERTIES PREFIX "" C_STANDARD 11 C_EXTENSIONS ON
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_options(frozen_wall_clock PRIVATE -Wall -Wextra -Werror)
