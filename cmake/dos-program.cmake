# QUORVANE.EXE (cmake/dos-i486.cmake): the program's layers, src/app/main_dos.cpp, the
# start-up (dos/runtime/START.ASM, assembled with NASM) and the C runtime (runtime.c,
# fault.c), linked into one flat image by dos/runtime/quorvane.ld with Debian's 32-bit
# C++ runtime libraries, then made an MZ executable by dos/runtime/make-exe.sh. Included
# from the root CMakeLists once the layers are defined; nothing else is built.
enable_language(C)
find_program(QUORVANE_NASM nasm REQUIRED)

set(QUORVANE_DOS_RUNTIME ${CMAKE_SOURCE_DIR}/dos/runtime)
set(QUORVANE_DOS_START ${CMAKE_BINARY_DIR}/start.o)
add_custom_command(
  OUTPUT ${QUORVANE_DOS_START}
  COMMAND ${QUORVANE_NASM} -f elf32 -o ${QUORVANE_DOS_START} ${QUORVANE_DOS_RUNTIME}/START.ASM
  DEPENDS ${QUORVANE_DOS_RUNTIME}/START.ASM
  COMMENT "Assembling QUORVANE.EXE's start-up"
  VERBATIM)
set_source_files_properties(${QUORVANE_DOS_START} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

# The runtime stands in for the C library: no built-in function may become a call of itself.
add_library(quorvane_dos_runtime OBJECT ${QUORVANE_DOS_RUNTIME}/runtime.c
                                        ${QUORVANE_DOS_RUNTIME}/fault.c)
target_include_directories(quorvane_dos_runtime PRIVATE ${CMAKE_SOURCE_DIR}/src/platform)
target_compile_options(quorvane_dos_runtime PRIVATE -ffreestanding -fno-builtin
                       -fno-tree-loop-distribute-patterns)

add_executable(quorvane_dos ${CMAKE_SOURCE_DIR}/src/app/main_dos.cpp ${QUORVANE_DOS_START}
                            $<TARGET_OBJECTS:quorvane_dos_runtime>)
target_include_directories(quorvane_dos PRIVATE ${CMAKE_BINARY_DIR}/include-roots/app)
target_link_libraries(quorvane_dos PRIVATE quorvane_app)
target_compile_definitions(quorvane_dos PRIVATE QUORVANE_RELEASE="${PROJECT_VERSION}")
# Last on the line, after every layer: Debian's 32-bit C++ runtime, whose libraries call
# each other.
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,--start-group -lstdc++ -lsupc++ -lgcc_eh -lgcc -Wl,--end-group")
target_link_options(quorvane_dos PRIVATE -static -nostdlib -no-pie
                    -Wl,-T,${QUORVANE_DOS_RUNTIME}/quorvane.ld -Wl,--gc-sections -Wl,--eh-frame-hdr
                    -Wl,--no-warn-rwx-segments -Wl,--build-id=none -Wl,-Map,${CMAKE_BINARY_DIR}/quorvane.map)
set_target_properties(quorvane_dos PROPERTIES OUTPUT_NAME quorvane.elf SUFFIX ""
                      LINK_DEPENDS ${QUORVANE_DOS_RUNTIME}/quorvane.ld)
add_custom_command(
  TARGET quorvane_dos POST_BUILD
  COMMAND sh ${QUORVANE_DOS_RUNTIME}/make-exe.sh $<TARGET_FILE:quorvane_dos>
          ${CMAKE_BINARY_DIR}/QUORVANE.EXE ${QUORVANE_DOS_TOOL_PREFIX}
  VERBATIM)
