# Fuzzing (QUORVANE_FUZZ, the fuzz preset): libFuzzer harnesses in fuzz/, built with clang
# in a tree of their own (build-fuzz/). Every target the harnesses run is compiled with
# coverage instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer
# (quorvane_fuzz_instrument), and each harness is linked with libFuzzer where its libraries
# are defined (quorvane_fuzz_harness); `fuzz_harnesses` builds them all. Outside a fuzz
# build with clang both functions do nothing. Included from the root CMakeLists before any
# target is defined.
set(QUORVANE_FUZZING OFF)
if(QUORVANE_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(QUORVANE_FUZZING ON)
    add_custom_target(fuzz_harnesses)
  else()
    message(WARNING "QUORVANE_FUZZ needs clang (libFuzzer); the fuzz harnesses are not built")
  endif()
endif()

# quorvane_fuzz_instrument(TARGET...): the targets' own code instrumented; whatever links
# them (or is linked as them) gets the sanitizers' runtimes. A name that is no target here
# (run_tests where there are no whole-program tests) is passed over.
function(quorvane_fuzz_instrument)
  if(NOT QUORVANE_FUZZING)
    return()
  endif()
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endforeach()
endfunction()

# quorvane_fuzz_harness(NAME LINK LIBRARY...): the harness fuzz/NAME.cpp, with the fuzz and
# test support, linked with these libraries and libFuzzer into build-fuzz/fuzz/NAME.
function(quorvane_fuzz_harness name)
  if(NOT QUORVANE_FUZZING)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 harness "" "" "LINK")
  add_executable(${name} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp
                 ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp ${QUORVANE_TEST_SUPPORT})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${harness_LINK})
  quorvane_fuzz_instrument(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_harnesses ${name})
endfunction()
