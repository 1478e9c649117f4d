# Installing and packaging. `make install` (cmake --install) puts the program, its man
# page, the README, the licence (as Debian's copyright file) and the example BBS under the
# prefix; `make deb` turns the same install into Debian packages with CPack: quorvane (the
# program) and, where it is built, quorvane-preview. Included at the end of the root
# CMakeLists, once every program target is defined.
include(GNUInstallDirs)

# ---- Man pages, compressed as the system's own are ------------------------------------
set(QUORVANE_MAN_PAGES quorvane)
if(TARGET quorvane-preview)
  list(APPEND QUORVANE_MAN_PAGES quorvane-preview)
endif()
find_program(QUORVANE_GZIP gzip REQUIRED)
set(QUORVANE_MAN_OUTPUTS "")
foreach(page ${QUORVANE_MAN_PAGES})
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1
    COMMAND ${QUORVANE_GZIP} -9 -n -f ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1
    COMMENT "Compressing the man page ${page}(1)"
    VERBATIM)
  list(APPEND QUORVANE_MAN_OUTPUTS ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${QUORVANE_MAN_OUTPUTS})

# ---- The licence, as Debian's copyright file (machine-readable format) -----------------
# LICENSE holds the MIT License: its "Copyright (c) ..." line and the text after it.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE QUORVANE_LICENSE_LINES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
set(QUORVANE_COPYRIGHT "")
set(QUORVANE_LICENSE_TEXT "")
foreach(line IN LISTS QUORVANE_LICENSE_LINES)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(QUORVANE_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(QUORVANE_COPYRIGHT AND (QUORVANE_LICENSE_TEXT OR NOT line STREQUAL ""))
    if(line STREQUAL "")
      string(APPEND QUORVANE_LICENSE_TEXT " .\n")
    else()
      string(APPEND QUORVANE_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT QUORVANE_COPYRIGHT OR NOT QUORVANE_LICENSE_TEXT)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line with the licence after it")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: Quorvane\n"
     "\n"
     "Files: *\n"
     "Copyright: ${QUORVANE_COPYRIGHT}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     "${QUORVANE_LICENSE_TEXT}")

# ---- What is installed, in two components: the program and the preview ----------------
install(TARGETS quorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/man/quorvane.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
# The pictures the README shows, and the developers' page it points to, where its links
# find them.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT program)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/bbs
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT program)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/examples/demo.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT program)
set(QUORVANE_PACKAGES program)
if(TARGET quorvane-preview)
  install(TARGETS quorvane-preview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT preview)
  install(FILES ${CMAKE_BINARY_DIR}/man/quorvane-preview.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT preview)
  install(FILES ${CMAKE_BINARY_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvane-preview COMPONENT preview)
  list(APPEND QUORVANE_PACKAGES preview)
endif()

# ---- Debian packages (cpack -G DEB; `make deb` moves them to build/dist/) --------------
execute_process(COMMAND dpkg --print-architecture
                OUTPUT_VARIABLE QUORVANE_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT QUORVANE_DEB_ARCH)
  set(QUORVANE_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvane developers")
set(CPACK_PACKAGE_CONTACT "Quorvane developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvane developers")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QUORVANE_PACKAGES})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVANE_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The packages of one line of debian-packages.txt, as a Debian dependency list ("a, b").
# The lines read here name packages only (no "@line").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/debian-packages.txt)
function(quorvane_debian_packages line result)
  file(STRINGS ${CMAKE_SOURCE_DIR}/debian-packages.txt found REGEX "^${line}:")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "debian-packages.txt has no single line '${line}'")
  endif()
  string(REGEX REPLACE "^${line}:([^#]*).*$" "\\1" words "${found}")
  separate_arguments(words UNIX_COMMAND "${words}")
  foreach(word ${words})
    if(word MATCHES "^@")
      message(FATAL_ERROR "debian-packages.txt: line '${line}' is read by the packaging and "
                          "names packages only, not '${word}'")
    endif()
  endforeach()
  list(JOIN words ", " joined)
  set(${result} "${joined}" PARENT_SCOPE)
endfunction()

# The shared libraries each program needs become dependencies with their versions through
# dpkg-shlibdeps (Debian's dpkg-dev), which reads them from the program itself; without it
# they are named plainly.
find_program(QUORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# The program: its only shared library is the C library (the C++ runtime is linked in).
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quorvane)
set(CPACK_DEBIAN_PROGRAM_FILE_NAME quorvane_${PROJECT_VERSION}_${QUORVANE_DEB_ARCH}.deb)
if(NOT QUORVANE_DPKG_SHLIBDEPS)
  quorvane_debian_packages(program-libraries CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS)
endif()
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "last-callers and new-user bulletins for a DOS-style BBS
The BBS runs quorvane after every call. From the drop file and the BBS's
callers log it keeps the last ten callers and the last ten new users and
writes their bulletins in ANSI, plain text and RIPscrip, welcome and
dropped-carrier screens from the sysop's templates, and notices for the
sysop. quorvane --check tells what a setup would do before the first call.")

# The preview: its libraries draw (found by dpkg-shlibdeps with the C++ runtime); the fonts
# it reads at run time (line preview-runtime: the 8x8 font of console-data, the stroked
# fonts of hershey-fonts-data) are files, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PREVIEW_PACKAGE_NAME quorvane-preview)
set(CPACK_DEBIAN_PREVIEW_FILE_NAME quorvane-preview_${PROJECT_VERSION}_${QUORVANE_DEB_ARCH}.deb)
quorvane_debian_packages(preview-runtime CPACK_DEBIAN_PREVIEW_PACKAGE_DEPENDS)
if(NOT QUORVANE_DPKG_SHLIBDEPS)
  quorvane_debian_packages(preview-libraries preview_libraries)
  string(PREPEND CPACK_DEBIAN_PREVIEW_PACKAGE_DEPENDS "${preview_libraries}, ")
endif()
set(CPACK_COMPONENT_PREVIEW_DESCRIPTION
    "pictures of the screens quorvane writes, in one gallery page
quorvane-preview draws the bulletins, notices and personal screens that
quorvane writes in a BBS directory (ANSI, plain text and RIPscrip) as PNG
pictures and shows them in one HTML page that opens in any browser.")

include(CPack)
