# The framework as an installed package, for the suite's other programs:
#
#   <prefix>/<libdir>/libvantor_<layer>.a            the ten libraries
#   <prefix>/include/vantor/<layer>/*.h              their public headers
#   <prefix>/<libdir>/cmake/Vantor/                  find_package(Vantor 1.0)
#   <prefix>/<libdir>/pkgconfig/vantor.pc            pkg-config --cflags --libs vantor
#   <prefix>/bin/tr4                                 Vantor::tr4, the parameter file encoder
#
# <libdir> is GNUInstallDirs' CMAKE_INSTALL_LIBDIR: "lib", or for the prefix
# /usr on Debian the multiarch folder (lib/x86_64-linux-gnu), as the package
# has it.
# A program includes "<layer>/<name>.h" as the tree's own code does. Everything
# here is of the component "dev" (the Debian package vantor-dev) except tr4,
# which belongs to the programs ("runtime", the package vantor).
include(CMakePackageConfigHelpers)

set(VANTOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantor)

foreach(_layer ${VANTOR_LAYERS})
  install(TARGETS vantor_${_layer} EXPORT VantorTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  # The headers of the folder (and the tables they include), less the private ones.
  file(GLOB _headers RELATIVE ${PROJECT_SOURCE_DIR}/src CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/${_layer}/*.h ${PROJECT_SOURCE_DIR}/src/${_layer}/*.inc)
  list(REMOVE_ITEM _headers ${VANTOR_PRIVATE_HEADERS})
  list(TRANSFORM _headers PREPEND ${PROJECT_SOURCE_DIR}/src/)
  install(FILES ${_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantor/${_layer}
          COMPONENT dev)
endforeach()
install(TARGETS tr4 EXPORT VantorTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT runtime)

install(EXPORT VantorTargets NAMESPACE Vantor:: DESTINATION ${VANTOR_CMAKE_DIR}
        COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VantorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VantorConfig.cmake INSTALL_DESTINATION ${VANTOR_CMAKE_DIR})
# 1.x programs build against any later 1.y.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VantorConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VantorConfig.cmake
              ${PROJECT_BINARY_DIR}/VantorConfigVersion.cmake
        DESTINATION ${VANTOR_CMAKE_DIR} COMPONENT dev)

# One pkg-config file for the whole framework: the static libraries in link
# order (the highest layer first), with what they need below them.
set(VANTOR_PC_LIBS "")
set(_reversed ${VANTOR_LAYERS})
list(REVERSE _reversed)
foreach(_layer ${_reversed})
  string(APPEND VANTOR_PC_LIBS " -lvantor_${_layer}")
endforeach()
set(VANTOR_PC_EXTRA_LIBS "-pthread")
if(VANTOR_SANITIZE)
  string(APPEND VANTOR_PC_EXTRA_LIBS " -fsanitize=address,undefined")
endif()
# The file finds the prefix from its own place, so an unpacked or staged
# installation works where it lies.
file(RELATIVE_PATH VANTOR_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vantor.pc.in ${PROJECT_BINARY_DIR}/vantor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

# The archives carry no .comment sections (the compiler's version string in
# every object). Runs after their install rules above.
install(CODE "
  foreach(_layer ${VANTOR_LAYERS})
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libvantor_\${_layer}.a\"
      RESULT_VARIABLE _rc)
    if(_rc)
      message(FATAL_ERROR \"objcopy --remove-section=.comment libvantor_\${_layer}.a: \${_rc}\")
    endif()
  endforeach()" COMPONENT dev)
