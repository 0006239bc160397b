# The build's version reaches the one file that reports it, so a new version
# recompiles that file only.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/updater/program_info.cpp
  PROPERTIES COMPILE_DEFINITIONS "VANTOR_VERSION=\"${PROJECT_VERSION}\"")
