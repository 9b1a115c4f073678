# Checks the export table of the 32-bit CFS32.dll, which cannot run here.
#
#   cmake -DDLL=<CFS32.dll> -DREFERENCE_DEF=<cfs32_x86_64.def>
#         -DOBJDUMP=... -DNM=... -P check_i686_exports.cmake
#
# The x86-64 DLL is proven under wine to carry each operation at its ordinal;
# this holds the 32-bit DLL to the same map, read from the binary itself:
# each of the 26 ordinals must lead to the stdcall function (name@N) that the
# x86-64 module-definition file gives that ordinal, no other ordinal from 1 to
# 28 may be exported, and no operation may be exported by name.
# Prints "i686-exports: N passed, M failed".
foreach(required DLL REFERENCE_DEF OBJDUMP NM)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_i686_exports.cmake: ${required} is not set")
  endif()
endforeach()

set(passed 0)
set(failed 0)
# check(<description> <condition>...): counts the condition, reports it when false.
macro(check what)
  if(${ARGN})
    math(EXPR passed "${passed} + 1")
  else()
    math(EXPR failed "${failed} + 1")
    message("FAIL ${what}")
  endif()
endmacro()

# The reference map: ordinal -> function name.
file(STRINGS "${REFERENCE_DEF}" def_lines REGEX "^[ \t]*cfsrec_[A-Za-z]+[ \t]+@[0-9]+[ \t]+NONAME")
set(ordinals)
foreach(line IN LISTS def_lines)
  string(REGEX MATCH "(cfsrec_[A-Za-z]+)[ \t]+@([0-9]+)" _ "${line}")
  set(name_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
  list(APPEND ordinals ${CMAKE_MATCH_2})
endforeach()
list(LENGTH ordinals count)
check("the reference lists 26 operations, not ${count}" count EQUAL 26)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}" OUTPUT_VARIABLE table RESULT_VARIABLE status)
check("${OBJDUMP} -p reads ${DLL}" status EQUAL 0)
execute_process(COMMAND "${NM}" "${DLL}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
check("${NM} reads ${DLL}" status EQUAL 0)

string(REGEX MATCH "ImageBase[ \t]+([0-9a-fA-F]+)" _ "${table}")
set(image_base "${CMAKE_MATCH_1}")
check("the DLL names its image base" image_base MATCHES "^[0-9a-fA-F]+$")

# Export address table: "[   0] +base[   2] 2960 Export RVA".
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] [0-9a-fA-F]+ Export RVA" entries "${table}")
set(exported)
foreach(entry IN LISTS entries)
  string(REGEX MATCH "\\+base\\[ *([0-9]+)\\] ([0-9a-fA-F]+)" _ "${entry}")
  set(rva_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  list(APPEND exported ${CMAKE_MATCH_1})
endforeach()

foreach(ordinal RANGE 1 28)
  list(FIND ordinals ${ordinal} in_reference)
  list(FIND exported ${ordinal} in_dll)
  if(in_reference EQUAL -1)
    check("ordinal ${ordinal} is not exported" in_dll EQUAL -1)
    continue()
  endif()
  set(name "${name_${ordinal}}")
  if(in_dll EQUAL -1)
    check("ordinal ${ordinal} (${name}) is exported" FALSE)
    continue()
  endif()
  # nm lists the stdcall function as "<address> T _name@N".
  string(REGEX MATCH "([0-9a-fA-F]+) T _${name}@[0-9]+\n" _ "${symbols}")
  set(address "${CMAKE_MATCH_1}")
  if(address STREQUAL "")
    check("ordinal ${ordinal}: ${name} is a stdcall function (_${name}@N) in the DLL" FALSE)
    continue()
  endif()
  math(EXPR want "0x${address}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR got "0x${image_base} + 0x${rva_${ordinal}}" OUTPUT_FORMAT HEXADECIMAL)
  check("ordinal ${ordinal} leads to ${name} at ${want}, not to ${got}" got STREQUAL want)
endforeach()

# Names: only the controls, never an operation.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" _ "${table}")
set(names "${CMAKE_MATCH_1}")
foreach(ordinal IN LISTS ordinals)
  string(FIND "${names}" "${name_${ordinal}}" at)
  check("${name_${ordinal}} is not exported by name" at EQUAL -1)
endforeach()

message("i686-exports: ${passed} passed, ${failed} failed")
