# The fuzz targets: every fuzz/<folder>/<Name>.cpp is one target named <Name>,
# linking fuzz_support and the target that owns the source folder <folder>
# (fuzz/Platform/CoreFoundation -> pf_corefoundation, fuzz/Units -> units), so
# adding a target is adding its file. Two builds of them:
# - pendrels_fuzzers(): libFuzzer programs, with clang only (the fuzz rule of
#   the Makefile); scripts/run-fuzz runs them.
# - pendrels_fuzz_replays(): in the test build, with any compiler, each target
#   with the main of fuzz/FuzzReplay.cpp instead of the engine, and a test
#   fuzz.<Name> that replays its seed folder fuzz/<folder>/<Name>/ (the corpus,
#   and the inputs earlier runs found) through it.

# The target whose source folders include `folder`, or "" when none does.
function(_pendrels_folder_owner out folder)
  get_property(targets GLOBAL PROPERTY PENDRELS_TARGETS)
  foreach(t IN LISTS targets)
    get_property(folders GLOBAL PROPERTY PENDRELS_FOLDERS_${t})
    if(folder IN_LIST folders)
      set(${out} ${t} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Calls `add(name source layer)` for each fuzz target, after making
# fuzz_support from `support_sources`.
function(_pendrels_each_fuzz_target add support_sources)
  # An object library, so every target gets its LLVMFuzzerInitialize.
  add_library(fuzz_support OBJECT ${support_sources})
  target_link_libraries(fuzz_support PUBLIC pf_corefoundation Qt6::Core Qt6::Gui)
  # Targets that need the tree's resources (the main bundle) find them here.
  target_compile_definitions(fuzz_support PUBLIC PENDRELS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  _pendrels_register(fuzz_support fuzz pf_corefoundation)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/*/*.cpp")
  set(registered)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/fuzz ${src})
    get_filename_component(folder ${relative} DIRECTORY)
    _pendrels_folder_owner(layer "${folder}")
    if(NOT layer)
      message(FATAL_ERROR "fuzz/${relative}: no library target owns the folder ${folder}")
    endif()
    cmake_language(CALL ${add} ${name} ${src} ${layer})
    # The layer check knows each folder of fuzz targets as one target.
    if(NOT folder IN_LIST registered)
      list(APPEND registered ${folder})
      string(MAKE_C_IDENTIFIER "fuzz_${folder}" check_name)
      _pendrels_register(${check_name} "fuzz/${folder}" fuzz_support ${layer})
    endif()
  endforeach()
endfunction()

function(_pendrels_add_fuzzer name src layer)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE fuzz_support ${layer})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(${name} pendrels_layers)
  add_dependencies(fuzzers ${name})
endfunction()

function(pendrels_fuzzers)
  add_custom_target(fuzzers)
  _pendrels_each_fuzz_target(_pendrels_add_fuzzer "${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.cpp")
endfunction()

function(_pendrels_add_fuzz_replay name src layer)
  add_executable(${name}_replay ${src})
  target_link_libraries(${name}_replay PRIVATE fuzz_support ${layer})
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-replay)
  add_dependencies(${name}_replay pendrels_layers)
  get_filename_component(folder ${src} DIRECTORY)
  if(NOT IS_DIRECTORY ${folder}/${name})
    message(FATAL_ERROR "fuzz/${name}: no seed folder ${folder}/${name}")
  endif()
  add_test(NAME fuzz.${name} COMMAND ${name}_replay ${folder}/${name})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

function(pendrels_fuzz_replays)
  _pendrels_each_fuzz_target(_pendrels_add_fuzz_replay
    "${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.cpp;${CMAKE_SOURCE_DIR}/fuzz/FuzzReplay.cpp")
endfunction()
