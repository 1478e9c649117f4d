# The tests of QUORVANE.EXE in dosbox (tests/dos/quorvane_exe_test.cpp, in dos_tests): the
# program of the DOS build (`make dos`, build-dos/ beside this build unless
# QUORVANE_DOS_EXE, set in cmake/dos.cmake, names another) and the small tools they run
# in DOS, assembled here.
# Included from cmake/dos.cmake once dos_tests is defined.
set(QUORVANE_DOS_TOOLS "")
foreach(tool SETTICKS SCRDUMP BREAKAT)
  set(output ${CMAKE_BINARY_DIR}/${tool}.COM)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${QUORVANE_NASM} -f bin -o ${output} ${CMAKE_SOURCE_DIR}/tests/dos/${tool}.ASM
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/${tool}.ASM
    VERBATIM)
  list(APPEND QUORVANE_DOS_TOOLS ${output})
endforeach()
add_custom_target(dos_test_tools DEPENDS ${QUORVANE_DOS_TOOLS})
add_dependencies(dos_tests dos_test_tools)
# DOSBox takes its DOS date from the host's clock when it starts: libfaketime sets it.
find_file(QUORVANE_LIBFAKETIME libfaketime.so.1
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime /usr/lib/faketime
                /usr/local/lib/faketime NO_DEFAULT_PATH)
target_compile_definitions(
  dos_tests PRIVATE QUORVANE_LIBFAKETIME="${QUORVANE_LIBFAKETIME}"
                    QUORVANE_DOS_EXE="${QUORVANE_DOS_EXE}"
                    QUORVANE_SETTICKS="${CMAKE_BINARY_DIR}/SETTICKS.COM"
                    QUORVANE_SCRDUMP="${CMAKE_BINARY_DIR}/SCRDUMP.COM"
                    QUORVANE_BREAKAT="${CMAKE_BINARY_DIR}/BREAKAT.COM"
                    QUORVANE_RELEASE="${PROJECT_VERSION}")
