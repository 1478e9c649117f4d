# The DOS side of quorvane --serve: QVCALL.COM, assembled from dos/QVCALL.ASM with NASM
# into the build folder by the default build whenever nasm is found, installed with the
# program under share/quorvane/dos/ beside the systemd user unit that starts the server.
# Its tests (tests/dos/) play calls in Debian's dosbox with no display; they are labelled
# "dos" and run by `make dos-test`, not by `make test`. Included from the root
# CMakeLists once the test support is known.
include(GNUInstallDirs)

# The unit tests hold the constants QVCALL.ASM states for the exchange equal to the C++
# side's (serve/dos_bridge_test.cpp), nasm or not.
if(NOT WIN32 AND TARGET unit_tests)
  target_compile_definitions(unit_tests PRIVATE
                             QUORVANE_QVCALL_ASM="${CMAKE_SOURCE_DIR}/dos/QVCALL.ASM")
endif()

find_program(QUORVANE_NASM nasm)
if(NOT QUORVANE_NASM)
  message(STATUS "QVCALL.COM is not built: nasm is not installed (Debian: nasm)")
  return()
endif()

set(QUORVANE_QVCALL ${CMAKE_BINARY_DIR}/QVCALL.COM)
add_custom_command(
  OUTPUT ${QUORVANE_QVCALL}
  COMMAND ${QUORVANE_NASM} -f bin -o ${QUORVANE_QVCALL} ${CMAKE_SOURCE_DIR}/dos/QVCALL.ASM
  DEPENDS ${CMAKE_SOURCE_DIR}/dos/QVCALL.ASM
  COMMENT "Assembling QVCALL.COM"
  VERBATIM)
add_custom_target(qvcall ALL DEPENDS ${QUORVANE_QVCALL})

install(FILES ${QUORVANE_QVCALL} ${CMAKE_SOURCE_DIR}/dos/quorvane-serve.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/dos COMPONENT program)
# QUORVANE.EXE, the program for DOS itself, beside them where the DOS build has made it
# (`make dos`, which `make deb` runs first).
set(QUORVANE_DOS_EXE ${CMAKE_SOURCE_DIR}/build-dos/QUORVANE.EXE CACHE FILEPATH
    "QUORVANE.EXE for the DOS tests and the package (make dos)")
install(FILES ${QUORVANE_DOS_EXE} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane/dos
        COMPONENT program OPTIONAL)

if(WIN32 OR CMAKE_CROSSCOMPILING)
  return()
endif()

# The tests need dosbox; they say so when it is missing. They set each DOSBox's DOS clock
# themselves, and the runs take DOS's, so the host's clock plays no part.
find_program(QUORVANE_DOSBOX dosbox)
file(GLOB QUORVANE_DOS_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/*_test.cpp)
add_executable(dos_tests ${QUORVANE_DOS_TESTS} ${CMAKE_SOURCE_DIR}/tests/dos/dosbox_support.cpp
                         ${QUORVANE_TEST_SUPPORT})
target_include_directories(dos_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(dos_tests PRIVATE quorvane_core GTest::gtest GTest::gtest_main)
target_compile_definitions(
  dos_tests PRIVATE QUORVANE_BINARY="$<TARGET_FILE:quorvane>" QUORVANE_QVCALL="${QUORVANE_QVCALL}"
                    QUORVANE_EXAMPLE_BBS="${CMAKE_SOURCE_DIR}/examples/bbs"
                    QUORVANE_DOSBOX="${QUORVANE_DOSBOX}")
add_dependencies(dos_tests quorvane qvcall)
gtest_discover_tests(dos_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS dos TIMEOUT 600)

# QUORVANE.EXE in dosbox: its own file.
include(cmake/dos-exe-test.cmake)
