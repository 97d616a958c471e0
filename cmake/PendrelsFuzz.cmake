# The fuzz targets: every fuzz/<folder>/<Name>.cpp is one libFuzzer program
# named <Name>, linking fuzz_support and the target that owns the source folder
# <folder> (fuzz/Platform/CoreFoundation -> pf_corefoundation, fuzz/Units ->
# units), so adding a target is adding its file. Built with clang only (see
# the fuzz rule of the Makefile); scripts/run-fuzz runs them.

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

function(pendrels_fuzzers)
  # An object library, so every target gets its LLVMFuzzerInitialize.
  add_library(fuzz_support OBJECT ${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.cpp)
  target_link_libraries(fuzz_support PUBLIC pf_corefoundation Qt6::Core)
  _pendrels_register(fuzz_support fuzz pf_corefoundation)
  add_custom_target(fuzzers)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/fuzz/*.cpp")
  list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/fuzz/FuzzSupport.cpp")
  set(registered)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/fuzz ${src})
    get_filename_component(folder ${relative} DIRECTORY)
    _pendrels_folder_owner(layer "${folder}")
    if(NOT layer)
      message(FATAL_ERROR "fuzz/${relative}: no library target owns the folder ${folder}")
    endif()
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE fuzz_support ${layer})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    add_dependencies(${name} pendrels_layers)
    add_dependencies(fuzzers ${name})
    # The layer check knows each folder of fuzz targets as one target.
    if(NOT folder IN_LIST registered)
      list(APPEND registered ${folder})
      string(MAKE_C_IDENTIFIER "fuzz_${folder}" check_name)
      _pendrels_register(${check_name} "fuzz/${folder}" fuzz_support ${layer})
    endif()
  endforeach()
endfunction()
