cmake_minimum_required(VERSION 3.25)
# The layer check itself: runs cmake/CheckLayers.cmake over small trees written
# here and expects each to pass or to fail naming the include.
# Run as: cmake -DSOURCE_DIR=<root> -DWORK=<scratch folder> -P CheckLayersTest.cmake

# Two frameworks, a layer above both, and the tests of the lower one.
set(rules [=[
set(LAYER_TARGETS low other runtime low_tests)
set(LAYER_FILE_OWNERS "")
set(LAYER_FOLDERS_low "Platform/Low")
set(LAYER_ALLOWED_low "low")
set(LAYER_FOLDERS_other "Platform/Other")
set(LAYER_ALLOWED_other "other;low")
set(LAYER_FOLDERS_runtime "Runtime")
set(LAYER_ALLOWED_runtime "runtime;other;low")
set(LAYER_FOLDERS_low_tests "tests/Platform/Low")
set(LAYER_ALLOWED_low_tests "low_tests;low")
]=])

# The headers every case has.
set(common
  "Platform/Low/Low.h|#pragma once"
  "Platform/Low/Qt/LowQt.h|#pragma once"
  "Platform/Low/LowImpl.h|// Shared by the framework's files.\n// Included only from: Platform/Low\n#pragma once"
  "Platform/Low/LowBridge.h|// For the platform layer.\n// Included only from: Platform\n#pragma once"
  "Platform/Other/Other.h|#pragma once"
  "Runtime/Script.h|#pragma once")

# name | file written | its text | what the failure names ("" for a pass)
set(cases
  "down|Runtime/Script.cpp|#include \"Platform/Low/Low.h\"\n#include <Platform/Other/Other.h>|"
  "outside headers|Platform/Low/Low.cpp|#include <vector>\n#include <QPainter>\n#include \"LowQt.moc\"|"
  "neighbour|Platform/Low/Low.cpp|#include \"Low.h\"\n#include \"Qt/LowQt.h\"|"
  "up, quoted|Platform/Low/Low.cpp|#include \"Runtime/Script.h\"|Platform/Low/Low.cpp includes Runtime/Script.h (runtime)"
  "up, angle brackets|Platform/Low/Low.cpp|#  include <Runtime/Script.h>|Platform/Low/Low.cpp includes Runtime/Script.h (runtime)"
  "up, relative|Platform/Low/Low.cpp|#include \"../../Runtime/Script.h\"|Platform/Low/Low.cpp includes Runtime/Script.h (runtime)"
  "across|Platform/Low/Low.cpp|#include \"Platform/Other/Other.h\"|includes Platform/Other/Other.h (other)"
  "backend of another framework|Runtime/Script.cpp|#include <Platform/Low/Qt/LowQt.h>|a backend file of another framework"
  "private, own framework|Platform/Low/Low.cpp|#include \"Platform/Low/LowImpl.h\"\n#include \"LowBridge.h\"|"
  "private, own tests|tests/Platform/Low/LowTest.cpp|#include \"Platform/Low/LowImpl.h\"|"
  "private, another framework|Platform/Other/Other.cpp|#include \"Platform/Low/LowImpl.h\"|Platform/Other/Other.cpp includes Platform/Low/LowImpl.h, a header private"
  "private, a higher layer|Runtime/Script.cpp|#include <Platform/Low/LowImpl.h>|Runtime/Script.cpp includes Platform/Low/LowImpl.h, a header private"
  "platform-private, the platform|Platform/Other/Other.cpp|#include \"Platform/Low/LowBridge.h\"|"
  "platform-private, a higher layer|Runtime/Script.cpp|#include \"Platform/Low/LowBridge.h\"|Runtime/Script.cpp includes Platform/Low/LowBridge.h, a header private")

set(failures)
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  math(EXPR n "${n} + 1")
  set(tree "${WORK}/case-${n}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/layer-rules.cmake" "${rules}")
  foreach(entry IN LISTS common)
    string(REPLACE "|" ";" pair "${entry}")
    list(GET pair 0 path)
    list(GET pair 1 body)
    string(REPLACE "\\n" "\n" body "${body}")
    file(WRITE "${tree}/${path}" "${body}\n")
  endforeach()
  string(REPLACE "\\n" "\n" text "${text}")
  file(WRITE "${tree}/${file}" "${text}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DRULES=${tree}/layer-rules.cmake
            -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: rejected, should pass:\n${out}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: passed, should be rejected naming \"${expected}\"")
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: rejected without naming \"${expected}\":\n${out}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${n} cases as expected")
