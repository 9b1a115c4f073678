# Chooses the MEX host and provides
#   tolvexan_add_mex(NAME SOURCES src... [LINK lib...])
#
# With -DTOLVEXAN_HOST=matlab, MATLAB's own CMake support builds the
# module (find_package(Matlab) and matlab_add_mex). Otherwise GNU Octave's
# headers are used with the flags that `mkoctfile --mex` applies.

set(TOLVEXAN_HOST "octave" CACHE STRING "MEX host to build for: octave or matlab")
set_property(CACHE TOLVEXAN_HOST PROPERTY STRINGS octave matlab)

if(TOLVEXAN_HOST STREQUAL "matlab")
  find_package(Matlab REQUIRED COMPONENTS MEX_COMPILER)
  function(tolvexan_add_mex name)
    cmake_parse_arguments(PARSE_ARGV 1 MEX "" "" "SOURCES;LINK")
    # matlab_add_mex links with the plain signature, so libraries go
    # through its LINK_TO.
    matlab_add_mex(NAME ${name} SRC ${MEX_SOURCES} LINK_TO ${MEX_LINK})
  endfunction()
else()
  find_program(MKOCTFILE_EXECUTABLE mkoctfile REQUIRED)
  find_program(OCTAVE_CLI_EXECUTABLE octave-cli REQUIRED)
  execute_process(COMMAND ${MKOCTFILE_EXECUTABLE} -p OCTINCLUDEDIR
    OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "Octave headers: ${OCTAVE_INCLUDE_DIR}")
  function(tolvexan_add_mex name)
    cmake_parse_arguments(PARSE_ARGV 1 MEX "" "" "SOURCES;LINK")
    add_library(${name} MODULE ${MEX_SOURCES})
    target_link_libraries(${name} ${MEX_LINK})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex"
      POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${name} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIR})
    target_compile_definitions(${name} PRIVATE MEX_DEBUG)
    # No Octave library is needed at link time; the host resolves the MEX API.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  endfunction()
endif()
