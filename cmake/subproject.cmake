# Inside another build (add_subdirectory, FetchContent) the targets Vantor::*
# already exist. A program's CMakeLists.txt that says find_package(Vantor)
# works unchanged there: this configuration file, which Vantor_DIR points to,
# only checks that the targets are there.
set(_dir ${PROJECT_BINARY_DIR}/subproject-package)
file(WRITE ${_dir}/VantorConfig.cmake
  "# The framework is part of this build: its targets are defined already.\n"
  "if(NOT TARGET Vantor::updater OR NOT TARGET Vantor::tr4)\n"
  "  set(Vantor_FOUND FALSE)\n"
  "  set(Vantor_NOT_FOUND_MESSAGE \"the Vantor subproject defines no targets\")\n"
  "endif()\n")
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${_dir}/VantorConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
set(Vantor_DIR ${_dir} CACHE PATH "The Vantor package: the subproject's targets" FORCE)
