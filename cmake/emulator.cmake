# The program as the whole-program tests start it (QUORVANE_TEST_PROGRAM, given to them as
# QUORVANE_BINARY). Natively that is the built program itself; on Windows its file name,
# which the tests look for beside themselves. In a cross build with an
# emulator it is a small script that replaces itself (exec) with the emulator running the
# program, so the process a test starts, signals and inspects (its open files under
# /proc/<pid>/fd) is the one that runs the program and holds its files.
if(WIN32)
  # A Windows build: the tests start the program found beside them (its name alone), as a
  # path of the build machine means nothing inside wine, and wine runs it as it is.
  set(QUORVANE_TEST_PROGRAM $<TARGET_FILE_NAME:quorvane>)
elseif(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(QUORVANE_TEST_PROGRAM ${CMAKE_BINARY_DIR}/quorvane-emulated)
  set(quorvane_emulator_command "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND quorvane_emulator_command "'${word}' ")
  endforeach()
  file(GENERATE OUTPUT ${QUORVANE_TEST_PROGRAM}
       CONTENT "#!/bin/sh\nexec ${quorvane_emulator_command}'$<TARGET_FILE:quorvane>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  unset(quorvane_emulator_command)
else()
  set(QUORVANE_TEST_PROGRAM $<TARGET_FILE:quorvane>)
endif()
