# Targets are made from the sources found in their folders, so adding a file needs
# no edit here. A folder with no sources yet gives an interface target, so later
# layers can already name it.
#
# Every target records its folders and the targets it links; pendrels_check_layers()
# turns that into the include rules the build checks (cmake/CheckLayers.cmake).

# The folders that are targets of their own: a target's glob skips them when they lie
# inside its folder (Units/ holds the foundation library, Units/Cocoa the next layer).
set(PENDRELS_TARGET_FOLDERS
  Units Units/Utilities Units/Cocoa Units/Cocoa/Controls Runtime Application agendrix Platform/WebKit/Engine)
# Tests and benchmarks mirror the source folders.
foreach(_f IN LISTS PENDRELS_TARGET_FOLDERS)
  list(APPEND PENDRELS_TARGET_FOLDERS tests/${_f} bench/${_f})
endforeach()
# Tests that need a real X server and window manager have binaries of their own.
list(APPEND PENDRELS_TARGET_FOLDERS tests/Platform/AppKit/X11 tests/Units/Cocoa/Controls/X11 tests/Runtime/X11
  tests/Application/X11)
# The Carbon view routines' tests need a widgets application, the rest of the
# foundation library's tests none.
list(APPEND PENDRELS_TARGET_FOLDERS tests/Units/Utilities/Views)
# Benchmarks with a main of their own (the desktop windows start child processes;
# the tables need a widgets application; the start is timed on the program itself).
list(APPEND PENDRELS_TARGET_FOLDERS bench/Platform/AppKit/Windows bench/Platform/AppKit/Tables bench/Runtime/Web
  bench/Runtime/Start)

function(_pendrels_sources out folders)
  set(found)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
      "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.c")
    foreach(other IN LISTS PENDRELS_TARGET_FOLDERS)
      if(NOT other STREQUAL folder AND other MATCHES "^${folder}/")
        list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${other}/")
      endif()
    endforeach()
    list(APPEND found ${srcs})
  endforeach()
  # Files another target claimed by name (cocoa_core) belong to it alone.
  get_property(claimed GLOBAL PROPERTY PENDRELS_CLAIMED_FILES)
  if(claimed AND found)
    list(REMOVE_ITEM found ${claimed})
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Records what the layer check needs: the target's folders and the targets it links.
function(_pendrels_register name folders)
  set_property(GLOBAL APPEND PROPERTY PENDRELS_TARGETS ${name})
  set_property(GLOBAL PROPERTY PENDRELS_FOLDERS_${name} "${folders}")
  set(deps)
  foreach(dep IN LISTS ARGN)
    if(NOT dep MATCHES "::")
      list(APPEND deps ${dep})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY PENDRELS_DEPS_${name} "${deps}")
  set_property(GLOBAL PROPERTY PENDRELS_LINKS_${name} "${ARGN}")
endfunction()

# The outside headers nearly every file parses (the standard library; GoogleTest
# in tests), precompiled once per target: most of a file's compile time goes to
# parsing them. No Qt header: those define emit, signals and slots for every
# file, also the ones that use the words as names.
set(PENDRELS_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring> <functional> <map> <memory> <mutex>
  <optional> <string> <unordered_map> <utility> <vector>)
set(PENDRELS_TEST_PCH_HEADERS ${PENDRELS_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

function(_pendrels_precompile name)
  if(PENDRELS_PCH)
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# A library's NibClassList.cpp names the classes its interface files may
# create (Platform/AppKit/NSNib.h). Nothing else need refer to those classes,
# so the linker would leave them out of a program: the list gets a symbol of
# its own, and every program linking the library asks for that symbol, which
# keeps the list and, through it, the classes.
function(_pendrels_keep_nib_classes name srcs)
  foreach(src IN LISTS srcs)
    get_filename_component(base "${src}" NAME)
    if(base STREQUAL "NibClassList.cpp")
      set(symbol "NSNibClassList_${name}")
      set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_DEFINITIONS NS_NIB_CLASS_LIST_SYMBOL=${symbol})
      target_link_options(${name} INTERFACE "LINKER:--undefined=${symbol}")
    endif()
  endforeach()
endfunction()

function(_pendrels_add_library name srcs)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    add_dependencies(${name} pendrels_layers)
    _pendrels_precompile(${name} ${PENDRELS_PCH_HEADERS})
    _pendrels_keep_nib_classes(${name} "${srcs}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

function(pendrels_library name folders)
  _pendrels_sources(srcs "${folders}")
  _pendrels_add_library(${name} "${srcs}" ${ARGN})
  _pendrels_register(${name} "${folders}" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY PENDRELS_LAYERS ${name})
endfunction()

# A library made of named files inside another target's folder.
function(pendrels_library_files name files)
  set(paths)
  foreach(f IN LISTS files)
    list(APPEND paths "${CMAKE_SOURCE_DIR}/${f}")
    # The header beside each file is the target's too.
    string(REGEX REPLACE "\\.(cpp|c)$" ".h" header "${f}")
    set_property(GLOBAL APPEND PROPERTY PENDRELS_FILE_OWNER_LIST "${header}=${name}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PENDRELS_CLAIMED_FILES ${paths})
  _pendrels_add_library(${name} "${paths}" ${ARGN})
  _pendrels_register(${name} "" ${ARGN})
  set_property(GLOBAL PROPERTY PENDRELS_FILES_${name} "${files}")
  set_property(GLOBAL APPEND PROPERTY PENDRELS_LAYERS ${name})
endfunction()

# A module loaded at run time (QPluginLoader): a shared object of the
# folder's sources, linking only the outside libraries named, installed in
# lib/pendrels. It may include its framework's backend headers, nothing else of ours.
function(pendrels_module name folder)
  _pendrels_sources(srcs "${folder}")
  add_library(${name} MODULE ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/pendrels)
  add_dependencies(${name} pendrels_layers)
  _pendrels_register(${name} "${folder}")
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pendrels)
endfunction()

# A program's folder holds main.cpp and the rest of its code; the rest becomes
# <name>_lib so that tests and benchmarks can link it.
function(pendrels_program name folder)
  _pendrels_sources(srcs "${folder}")
  set(main "${CMAKE_SOURCE_DIR}/${folder}/main.cpp")
  list(REMOVE_ITEM srcs "${main}")
  _pendrels_add_library(${name}_lib "${srcs}" ${ARGN})
  _pendrels_register(${name}_lib "${folder}" ${ARGN})
  set_property(GLOBAL PROPERTY PENDRELS_PROGRAM_${name}_lib ${name})
  set_property(GLOBAL APPEND PROPERTY PENDRELS_LAYERS ${name}_lib)
  if(EXISTS "${main}")
    add_executable(${name} "${main}")
    target_link_libraries(${name} PRIVATE ${name}_lib)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    add_dependencies(programs ${name})
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

include(GoogleTest)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# pendrels_tests(name folders deps... [EXCLUSIVE filter]): the cases the gtest
# filter names share something all test processes share (the X display's
# keyboard) and run one at a time.
function(pendrels_tests name folders)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "EXCLUSIVE" "")
  _pendrels_sources(srcs "${folders}")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Every test case starts the binary anew: linked at a fixed address, the
  # sanitizers' million pointers need no relocation at each start.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(${name} PRIVATE test_support ${arg_UNPARSED_ARGUMENTS})
  _pendrels_precompile(${name} ${PENDRELS_TEST_PCH_HEADERS})
  target_compile_definitions(${name} PRIVATE
    PENDRELS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PENDRELS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} pendrels_layers)
  _pendrels_register(${name} "${folders}" ${arg_UNPARSED_ARGUMENTS})
  # Each test case is a ctest test of its own, named <binary>.<Suite>.<Test>,
  # so they run in parallel processes and a hang times out alone, by name.
  # The cases are listed when ctest starts (the binaries need the test
  # environment that scripts/run-tests sets up), not at build time.
  set(discovery TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(arg_EXCLUSIVE)
    gtest_discover_tests(${name} ${discovery} TEST_FILTER "-${arg_EXCLUSIVE}"
      PROPERTIES TIMEOUT 120 LABELS ${name})
    gtest_discover_tests(${name} ${discovery} TEST_FILTER "${arg_EXCLUSIVE}"
      PROPERTIES TIMEOUT 120 LABELS ${name} RESOURCE_LOCK ${name}.exclusive)
  else()
    gtest_discover_tests(${name} ${discovery} PROPERTIES TIMEOUT 120 LABELS ${name})
  endif()
endfunction()

# A test binary that scripts/run-x11-tests runs once under each window manager,
# on X servers of its own; one ctest test for the whole binary.
function(pendrels_x11_tests name folders)
  _pendrels_sources(srcs "${folders}")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE test_support ${ARGN})
  target_compile_definitions(${name} PRIVATE
    PENDRELS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PENDRELS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} pendrels_layers)
  _pendrels_register(${name} "${folders}" ${ARGN})
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-x11-tests $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS x11)
endfunction()

# The program tests: the real pendrels, each case on a desktop of its own
# (tests/Program/ProgramDriver.h), so the cases run in parallel like the unit
# tests; the binary links no layer of the program.
function(pendrels_program_tests name folder)
  _pendrels_sources(srcs "${folder}")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(${name} PRIVATE test_support Qt6::Gui PkgConfig::XCB ${ARGN})
  target_compile_definitions(${name} PRIVATE
    PENDRELS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PENDRELS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(${name} pendrels_layers programs)
  _pendrels_register(${name} "${folder}" ${ARGN})
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 240 LABELS "${name};program")
endfunction()

function(pendrels_bench name folder)
  _pendrels_sources(srcs "${folder}")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # benchmark_main gives the main unless a file of the folder has its own.
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARGN})
  target_compile_definitions(${name} PRIVATE PENDRELS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(${name} pendrels_layers)
  add_dependencies(benchmarks ${name})
  _pendrels_register(${name} "${folder}" ${ARGN})
endfunction()

# The layer check runs before anything compiles; its target must exist before the
# first library names it. So must the targets that gather the programs (what
# `make run` builds and `cmake --install` installs) and the benchmarks.
macro(pendrels_begin_layers)
  include(GNUInstallDirs)
  add_custom_target(programs)
  add_custom_target(benchmarks)
  add_custom_target(pendrels_layers
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DRULES=${CMAKE_BINARY_DIR}/layer-rules.cmake
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that includes point down the layers"
    VERBATIM)
endmacro()

function(_pendrels_closure out name)
  set(seen ${name})
  set(queue ${name})
  while(queue)
    list(POP_FRONT queue current)
    get_property(deps GLOBAL PROPERTY PENDRELS_DEPS_${current})
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST seen)
        list(APPEND seen ${dep})
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Writes the rules: for each folder, the target that owns it and the targets it may include.
function(pendrels_check_layers)
  get_property(targets GLOBAL PROPERTY PENDRELS_TARGETS)
  get_property(owners GLOBAL PROPERTY PENDRELS_FILE_OWNER_LIST)
  set(text "set(LAYER_TARGETS ${targets})\nset(LAYER_FILE_OWNERS \"${owners}\")\n")
  foreach(t IN LISTS targets)
    get_property(folders GLOBAL PROPERTY PENDRELS_FOLDERS_${t})
    _pendrels_closure(allowed ${t})
    string(APPEND text "set(LAYER_FOLDERS_${t} \"${folders}\")\nset(LAYER_ALLOWED_${t} \"${allowed}\")\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layer-rules.cmake "${text}")
  _pendrels_layer_table()
  if(PENDRELS_TESTS)
    # The check itself, on trees of its own that must pass or be rejected.
    add_test(NAME layers.CheckRejectsWhatPointsUp
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/layer-check-cases
              -P ${CMAKE_SOURCE_DIR}/tests/cmake/CheckLayersTest.cmake)
    # docs/ARCHITECTURE.md shows the table the build wrote.
    add_test(NAME layers.MapMatchesTheBuild
      COMMAND ${CMAKE_COMMAND} -DTABLE=${CMAKE_BINARY_DIR}/layer-table.md -DDOC=${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md
              -DMODE=check -P ${CMAKE_SOURCE_DIR}/cmake/LayerTable.cmake)
    set_tests_properties(layers.CheckRejectsWhatPointsUp layers.MapMatchesTheBuild PROPERTIES LABELS layers)
  endif()
endfunction()

# An outside library as the map names it: "Qt Gui", or the pkg-config module.
function(_pendrels_outside_name out link)
  if(link MATCHES "^Qt6::(.*)")
    set(${out} "Qt ${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(link MATCHES "^PkgConfig::(.*)")
    set(prefix "${CMAKE_MATCH_1}")
    string(TOLOWER "${prefix}" name)
    if(${prefix}_MODULE_NAME)
      set(name "${${prefix}_MODULE_NAME}")
    endif()
    set(${out} "${name}" PARENT_SCOPE)
  else()
    set(${out} "${link}" PARENT_SCOPE)
  endif()
endfunction()

# The map's layer table (docs/ARCHITECTURE.md), from the targets as declared:
# each library and program in the order CMakeLists.txt names them, its folders
# and what it links. `make layer-table` copies it into the map.
function(_pendrels_layer_table)
  get_property(layers GLOBAL PROPERTY PENDRELS_LAYERS)
  get_property(claimed GLOBAL PROPERTY PENDRELS_CLAIMED_FILES)
  set(text "| Folder | Target | Stands on |\n|---|---|---|\n")
  foreach(t IN LISTS layers)
    get_property(folders GLOBAL PROPERTY PENDRELS_FOLDERS_${t})
    get_property(files GLOBAL PROPERTY PENDRELS_FILES_${t})
    get_property(program GLOBAL PROPERTY PENDRELS_PROGRAM_${t})
    get_property(links GLOBAL PROPERTY PENDRELS_LINKS_${t})
    set(where)
    foreach(f IN LISTS files)
      string(REGEX REPLACE "\\.(cpp|c)$" ".*" f "${f}")
      list(APPEND where "`${f}`")
    endforeach()
    foreach(f IN LISTS folders)
      set(cell "`${f}`")
      if(NOT EXISTS "${CMAKE_SOURCE_DIR}/${f}")
        string(APPEND cell " (not written yet)")
      endif()
      foreach(c IN LISTS claimed)
        get_filename_component(dir "${c}" DIRECTORY)
        if(dir STREQUAL "${CMAKE_SOURCE_DIR}/${f}")
          string(APPEND cell " (the rest)")
          break()
        endif()
      endforeach()
      list(APPEND where "${cell}")
    endforeach()
    list(JOIN where ", " where)
    set(name "`${t}`")
    if(program)
      set(name "`${t}` and the `${program}` program")
    endif()
    set(on)
    foreach(link IN LISTS links)
      if(link MATCHES "::")
        _pendrels_outside_name(link "${link}")
        list(APPEND on "${link}")
      else()
        list(APPEND on "`${link}`")
      endif()
    endforeach()
    list(JOIN on ", " on)
    string(APPEND text "| ${where} | ${name} | ${on} |\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layer-table.md "${text}")
endfunction()
