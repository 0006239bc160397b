# The framework's libraries: one static library per folder of src/, its target
# vantor_<layer> (so that it cannot clash with a target of an outer build),
# used through the alias Vantor::<layer>, the name an installed package gives
# it too. Dependencies point downwards only:
# platform <- text <- console <- settings <- ui <- engine <- lists <- files <- maint <- updater
#
# Each library's public headers are those of its folder, included as
# "<layer>/<name>.h"; VANTOR_PRIVATE_HEADERS lists the ones that only the
# library itself (and the tests) may use: they are not installed.

set(VANTOR_LAYERS platform text console settings ui engine lists files maint updater)

set(VANTOR_PRIVATE_HEADERS
  platform/byte_lock.h          # the lock primitives under engine/locking.h
  platform/dos_path_internal.h  # path splitting shared by the DOS namespace's sources
  platform/key_decoder.h        # the terminal's byte decoder, behind platform/keyboard.h
  platform/name_fold.inc        # the case-folding table of the DOS names
  text/oem_ansi_tables.inc      # the OEM/ANSI conversion tables of text/strings.cpp
  platform/syscall_count.h      # the system-call counters of the measurements
  engine/data_file_internal.h   # what the data file's two sources share
  engine/index_tree.h           # the index file's page walks, behind engine/index_file.h
  engine/journal_internal.h     # what the change journal's two halves share
  engine/le32.h                 # the byte order of the engine's files
  lists/list_core.h             # the list screens' shared machinery
  maint/editor_parts.h          # the field editor's pieces
)

function(vantor_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vantor_${name} STATIC ${_src})
  add_library(Vantor::${name} ALIAS vantor_${name})
  # The installed package names the target Vantor::<layer> and the archive
  # libvantor_<layer>.a.
  set_target_properties(vantor_${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(vantor_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vantor>)
  target_link_libraries(vantor_${name} PUBLIC ${ARGN})
endfunction()

include(GNUInstallDirs)
find_package(Threads REQUIRED)

vantor_library(platform Threads::Threads)
vantor_library(text vantor_platform)
vantor_library(console vantor_text)
vantor_library(settings vantor_console)
vantor_library(ui vantor_settings)
vantor_library(engine vantor_ui)
vantor_library(lists vantor_engine)
vantor_library(files vantor_lists)
vantor_library(maint vantor_files)
vantor_library(updater vantor_maint)

# The headers are C++20 (std::span, the compile-time code page literals): a
# program that includes them is compiled as C++20 at least.
target_compile_features(vantor_platform PUBLIC cxx_std_20)
# Libraries built with the sanitizers need their run-time libraries in every
# program that links them.
if(VANTOR_SANITIZE)
  target_link_options(vantor_platform INTERFACE -fsanitize=address,undefined)
endif()

# Optional per-library extra settings (libraries a subsystem needs).
foreach(_sub ${VANTOR_LAYERS})
  if(EXISTS ${PROJECT_SOURCE_DIR}/src/${_sub}/extra.cmake)
    include(${PROJECT_SOURCE_DIR}/src/${_sub}/extra.cmake)
  endif()
endforeach()
