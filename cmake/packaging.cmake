# What an installation holds and the Debian packages made of it (CPack).
#
# The package vantor (component "runtime") carries the suite's programs and
# the tools an administrator uses on its files; the demonstration and test
# programs of apps/ stay in the build tree. Each packaged program has its
# manual page docs/man/NAME.1. The package vantor-dev (component "dev") is
# the framework for writing programs: the libraries, headers, CMake and
# pkg-config files (cmake/install.cmake), the sample parameter files and the
# description of their layout.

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
  set(_page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
  if(NOT EXISTS ${_page})
    message(FATAL_ERROR "${program} is packaged but has no manual page ${_page}")
  endif()
  set(_gz ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(
    OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${_page} ${PROJECT_BINARY_DIR}/man/${program}.1
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/${program}.1
    DEPENDS ${_page}
    COMMENT "gzip ${program}.1")
  set(_man_pages ${_man_pages} ${_gz} PARENT_SCOPE)
  install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endfunction()

foreach(_program ${VANTOR_PACKAGED_PROGRAMS})
  # tr4 is installed with the framework's CMake package (Vantor::tr4).
  if(NOT _program STREQUAL tr4)
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  endif()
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
  install(TARGETS ${_program} RUNTIME DESTINATION ${_folder} COMPONENT runtime)
  foreach(_file ${_entry})
    install(FILES ${PROJECT_BINARY_DIR}/bin/${_file} DESTINATION ${_folder} COMPONENT runtime)
  endforeach()
  set(_script ${PROJECT_BINARY_DIR}/launch/${_program})
  file(WRITE ${_script}
    "#!/bin/sh\n# ${_program} reads its parameter files from its own folder.\n"
    "exec ${CPACK_PACKAGING_INSTALL_PREFIX}/${_folder}/${_program} \"$@\"\n")
  install(PROGRAMS ${_script} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  vantor_man_page(${_program})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})

# The installed programs carry no .comment section (the compilers' version
# strings, which strip leaves in). Runs after their install rules above.
set(_installed_programs)
foreach(_program ${VANTOR_PACKAGED_PROGRAMS})
  list(APPEND _installed_programs ${CMAKE_INSTALL_BINDIR}/${_program})
endforeach()
foreach(_entry ${VANTOR_FOLDER_PROGRAMS})
  separate_arguments(_entry)
  list(GET _entry 0 _program)
  list(APPEND _installed_programs lib/vantor/${_program}/${_program})
endforeach()
install(CODE "
  foreach(_file ${_installed_programs})
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_file}\"
                    RESULT_VARIABLE _rc)
    if(_rc)
      message(FATAL_ERROR \"objcopy --remove-section=.comment \${_file}: \${_rc}\")
    endif()
  endforeach()" COMPONENT runtime)


# The sample parameter files, readable and encoded (the build encodes them
# with tr4), and the description of their layout.
set(_samples ${CMAKE_INSTALL_DATADIR}/vantor/samples)
foreach(_name sample screen)
  install(FILES ${PROJECT_SOURCE_DIR}/tests/maint/data/${_name}.pr4
                ${PROJECT_BINARY_DIR}/testdata/maint/${_name}.tr4
          DESTINATION ${_samples} COMPONENT dev)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/parameter_files.md
              ${PROJECT_SOURCE_DIR}/docs/writing_a_program.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantor-dev COMPONENT dev)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vantor)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME vantor-dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer named in the package; a release build sets the real one.
set(VANTOR_PACKAGE_MAINTAINER "Vantor developers <vantor@example.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${VANTOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "Hungarian bookkeeping suite: updater and file tools for terminals
The programs of the Vantor bookkeeping suite for Linux terminals: vfris,
the program updater that fetches the suite's update from its FTP server,
isam and tr4, the tools that show, check and rebuild the suite's data,
index and parameter files, keycodes, which shows what the terminal
sends for each key, and vevok, the customer register.")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "Hungarian bookkeeping suite: framework for writing its programs
The libraries the programs of the Vantor bookkeeping suite are built on:
a text-mode window toolkit for terminals, an ISAM database engine shared
by several workstations, parameter-driven record maintenance screens,
file and program helpers and Hungarian text utilities. Static libraries,
headers, a CMake package (find_package(Vantor)), a pkg-config file, the
sample parameter files and the description of their layout.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libcurl, the C++ library) are read from the
# programs themselves by dpkg-shlibdeps. A desktop clipboard needs one of
# the clipboard tools.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "wl-clipboard | xclip | xsel")
# Programs built on the framework link libcurl, libcrypto and libxcrypt too
# (found through pkg-config); tr4 (Vantor::tr4) comes with the programs.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "vantor (= ${PROJECT_VERSION}), libcurl4-openssl-dev | libcurl-dev, libssl-dev, libcrypt-dev, pkg-config")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
# lintian's overrides, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/vantor.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vantor COMPONENT runtime)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

# Each package's copyright file and changelog, as Debian wants them.
set(VANTOR_CHANGELOG_DATE "Sun, 13 Dec 2026 00:00:00 +0000")
foreach(_component runtime dev)
  if(_component STREQUAL runtime)
    set(_package vantor)
  else()
    set(_package vantor-dev)
  endif()
  set(_doc ${PROJECT_BINARY_DIR}/debian-doc/${_package})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${_doc}/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${_doc}/changelog)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${_doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()
include(CPack)
