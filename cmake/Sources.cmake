# tolvexan_sources(<variable> <part>...): the absolute paths of the sources
# that sources.txt lists under any of the parts, in its order. That list is
# the one home of what the module and the native helper are built from.
set(TOLVEXAN_SOURCE_LIST ${CMAKE_SOURCE_DIR}/sources.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${TOLVEXAN_SOURCE_LIST})

function(tolvexan_sources variable)
  file(STRINGS ${TOLVEXAN_SOURCE_LIST} lines REGEX "^[a-z]+ ")
  set(paths "")
  foreach(line ${lines})
    if(NOT line MATCHES "^([a-z]+) +([^ ]+)$")
      message(FATAL_ERROR "sources.txt: not a part and a path: '${line}'")
    endif()
    if(CMAKE_MATCH_1 IN_LIST ARGN)
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_2})
        message(FATAL_ERROR "sources.txt lists ${CMAKE_MATCH_2}, which does not exist")
      endif()
      list(APPEND paths ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(NOT paths)
    message(FATAL_ERROR "sources.txt lists nothing under ${ARGN}")
  endif()
  set(${variable} ${paths} PARENT_SCOPE)
endfunction()
