# What an installation holds and the Debian package made of it (CPack).
#
# The package carries the suite's programs and the tools an administrator
# uses on its files; the demonstration and test programs of apps/ stay in the
# build tree. Each packaged program has its manual page docs/man/NAME.1.

include(GNUInstallDirs)
# The package installs below /usr, whatever a plain "cmake --install" uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The programs of the package, one a line. A program added here must have its
# manual page in docs/man.
set(VANTOR_PACKAGED_PROGRAMS
  vfris
  isam
  tr4
  keycodes
)

# Manual pages go in compressed, as man reads them and Debian expects.
function(vantor_man_page program)
  set(_page ${CMAKE_SOURCE_DIR}/docs/man/${program}.1)
  if(NOT EXISTS ${_page})
    message(FATAL_ERROR "${program} is packaged but has no manual page ${_page}")
  endif()
  set(_gz ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(
    OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${_page} ${CMAKE_BINARY_DIR}/man/${program}.1
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${program}.1
    DEPENDS ${_page}
    COMMENT "gzip ${program}.1")
  set(_man_pages ${_man_pages} ${_gz} PARENT_SCOPE)
  install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

foreach(_program ${VANTOR_PACKAGED_PROGRAMS})
  install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  vantor_man_page(${_program})
endforeach()

# The programs of the suite's kind find their parameter files (and keep
# prog.res) in their own program's folder, the folder of the name they were
# started as: each lives in its own folder under /usr/lib/vantor with those
# files, and /usr/bin holds a script that starts it there. One line each:
# the program and the files of the build's bin folder that go beside it.
set(VANTOR_FOLDER_PROGRAMS
  "vevok VEVO.tr4 VEVO.pr4"
)
foreach(_entry ${VANTOR_FOLDER_PROGRAMS})
  separate_arguments(_entry)
  list(POP_FRONT _entry _program)
  set(_folder lib/vantor/${_program})
  install(TARGETS ${_program} RUNTIME DESTINATION ${_folder})
  foreach(_file ${_entry})
    install(FILES ${CMAKE_BINARY_DIR}/bin/${_file} DESTINATION ${_folder})
  endforeach()
  set(_script ${CMAKE_BINARY_DIR}/launch/${_program})
  file(WRITE ${_script}
    "#!/bin/sh\n# ${_program} reads its parameter files from its own folder.\n"
    "exec ${CPACK_PACKAGING_INSTALL_PREFIX}/${_folder}/${_program} \"$@\"\n")
  install(PROGRAMS ${_script} DESTINATION ${CMAKE_INSTALL_BINDIR})
  vantor_man_page(${_program})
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
index and parameter files, keycodes, which shows what the terminal
sends for each key, and vevok, the customer register.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libcurl, the C++ library) are read from the
# programs themselves by dpkg-shlibdeps. A desktop clipboard needs one of
# the clipboard tools.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wl-clipboard | xclip | xsel")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
