# Runs one Windows program under wine in the build's own prefix and waits for
# wine to finish, so that the program's output is complete when CTest judges
# it. Wine can exit 0 without running anything, so the tests judge the output,
# not the exit status.
#
#   cmake -DWINE=... -DWINESERVER=... -DPREFIX=<dir> -DPROGRAM=<exe>
#         [-DARGUMENTS=<words>] [-DWORKING_DIRECTORY=<dir>] -P run_wine.cmake
#
# The program runs in its own directory unless WORKING_DIRECTORY says
# otherwise; the first run creates the prefix.
foreach(required WINE WINESERVER PREFIX PROGRAM)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_wine.cmake: ${required} is not set")
  endif()
endforeach()
separate_arguments(arguments UNIX_COMMAND "${ARGUMENTS}")
if(NOT WORKING_DIRECTORY)
  get_filename_component(WORKING_DIRECTORY "${PROGRAM}" DIRECTORY)
endif()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# A new prefix would otherwise offer to install Mono and Gecko.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})
unset(ENV{LD_PRELOAD})

execute_process(
  COMMAND "${WINE}" "${PROGRAM}" ${arguments}
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE status
  TIMEOUT 240)
execute_process(COMMAND "${WINESERVER}" -w TIMEOUT 60)
message(STATUS "wine exit status: ${status}")
