cmake_minimum_required(VERSION 3.25)
# The layer table of docs/ARCHITECTURE.md is the one the build writes when it is
# configured (<build>/layer-table.md, from the targets CMakeLists.txt declares).
# It stands between two marker lines of the map. MODE=write puts it there
# (`make layer-table`); MODE=check fails when the map shows another.
# Run as: cmake -DTABLE=<build>/layer-table.md -DDOC=docs/ARCHITECTURE.md -DMODE=check|write -P LayerTable.cmake

set(begin "<!-- The layer table: written by `make layer-table` from the targets of the build. -->\n")
set(end "<!-- End of the layer table. -->\n")

file(READ "${TABLE}" table)
file(READ "${DOC}" doc)
string(FIND "${doc}" "${begin}" from)
string(FIND "${doc}" "${end}" to)
if(from EQUAL -1 OR to EQUAL -1 OR to LESS from)
  message(FATAL_ERROR "${DOC}: no marker lines around the layer table")
endif()
string(LENGTH "${begin}" n)
math(EXPR start "${from} + ${n}")
math(EXPR length "${to} - ${start}")
string(SUBSTRING "${doc}" ${start} ${length} shown)

if(MODE STREQUAL "check")
  if(NOT shown STREQUAL table)
    message(FATAL_ERROR "The layer table of ${DOC} is not the one the build declares (${TABLE}):\n"
                        "run `make layer-table` and commit the map.\nThe build's:\n${table}")
  endif()
elseif(MODE STREQUAL "write")
  string(SUBSTRING "${doc}" 0 ${start} head)
  string(SUBSTRING "${doc}" ${to} -1 tail)
  if(NOT shown STREQUAL table)
    file(WRITE "${DOC}" "${head}${table}${tail}")
  endif()
else()
  message(FATAL_ERROR "MODE is check or write")
endif()
