# What an installation holds and the Debian package made of it (CPack).
#
# The package carries the suite's programs and the tools an administrator
# uses on its files; the demonstration and test programs of apps/ stay in the
# build tree. Each packaged program has its manual page docs/man/NAME.1.

include(GNUInstallDirs)

# The programs of the package, one a line. A program added here must have its
# manual page in docs/man.
set(VANTOR_PACKAGED_PROGRAMS
  vfris
  isam
  tr4
  keycodes
)

foreach(_program ${VANTOR_PACKAGED_PROGRAMS})
  install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages go in compressed, as man reads them and Debian expects.
  set(_page ${CMAKE_SOURCE_DIR}/docs/man/${_program}.1)
  if(NOT EXISTS ${_page})
    message(FATAL_ERROR "${_program} is packaged but has no manual page ${_page}")
  endif()
  set(_gz ${CMAKE_BINARY_DIR}/man/${_program}.1.gz)
  add_custom_command(
    OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${_page} ${CMAKE_BINARY_DIR}/man/${_program}.1
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${_program}.1
    DEPENDS ${_page}
    COMMENT "gzip ${_program}.1")
  list(APPEND _man_pages ${_gz})
  install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})

# The sample parameter files, readable and encoded (the build encodes them
# with tr4), and the description of their layout.
set(_samples ${CMAKE_INSTALL_DATADIR}/vantor/samples)
foreach(_name sample screen)
  install(FILES ${CMAKE_SOURCE_DIR}/tests/maint/data/${_name}.pr4
                ${CMAKE_BINARY_DIR}/testdata/maint/${_name}.tr4
          DESTINATION ${_samples})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/parameter_files.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer named in the package; a release build sets the real one.
set(VANTOR_PACKAGE_MAINTAINER "Vantor developers <vantor@example.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${VANTOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Hungarian bookkeeping suite: updater and file tools for terminals")
set(CPACK_PACKAGE_DESCRIPTION
  "The programs of the Vantor bookkeeping suite for Linux terminals: vfris,
the program updater that fetches the suite's update from its FTP server,
isam and tr4, the tools that show, check and rebuild the suite's data,
index and parameter files, and keycodes, which shows what the terminal
sends for each key.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libcurl, the C++ library) are read from the
# programs themselves by dpkg-shlibdeps. A desktop clipboard needs one of
# the clipboard tools.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wl-clipboard | xclip | xsel")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
