# Runs one Windows program under wine in the build's own prefix and waits for
# wine to finish, so that the program's output is complete when CTest judges
# it. Wine can exit 0 without running anything (without wine32, for one, a
# 32-bit program does not start at all), so the tests judge the output, not
# the exit status.
#
#   cmake -DWINE=... -DWINESERVER=... -DPREFIX=<dir> -DPROGRAM=<exe>
#         [-DWINEARCH=win32] [-DARGUMENTS=<words>] [-DWORKING_DIRECTORY=<dir>]
#         [-DSTARTED=<regex>] [-DEXPECT=wrong-convention] -P run_wine.cmake
#
# The program runs in its own directory unless WORKING_DIRECTORY says
# otherwise; the first run creates the prefix (a 32-bit one with
# WINEARCH=win32). With STARTED, output without a match for it means the
# program never ran, and a line "FAIL ... did not run under wine" says so.
#
# EXPECT=wrong-convention judges a run of the binding against operations of
# the wrong calling convention, which must not get through: it prints
# "calling convention: caught (...)" when the program got as far as calling
# the operations ("calling every operation") and then crashed or reported
# failed checks, and "calling convention: not caught: ..." otherwise.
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
if(WINEARCH)
  set(ENV{WINEARCH} "${WINEARCH}")
else()
  unset(ENV{WINEARCH})
endif()
set(ENV{WINEDEBUG} "-all")
# A new prefix would otherwise offer to install Mono and Gecko.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
# The system's texts in English, as the tests expect them.
set(ENV{LC_ALL} "C")
unset(ENV{LANG})
unset(ENV{DISPLAY})
unset(ENV{LD_PRELOAD})

execute_process(
  COMMAND "${WINE}" "${PROGRAM}" ${arguments}
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE
  TIMEOUT 240)
execute_process(COMMAND "${WINESERVER}" -w TIMEOUT 60)
message(STATUS "wine exit status: ${status}")

if(DEFINED STARTED AND NOT output MATCHES "${STARTED}")
  if(WINEARCH STREQUAL "win32")
    string(CONCAT hint ": 32-bit Windows programs need wine32 (on Debian: "
           "dpkg --add-architecture i386, apt-get update, apt-get install wine32:i386)")
  endif()
  message("FAIL ${PROGRAM} did not run under wine${hint}")
  return()
endif()

if(EXPECT STREQUAL "wrong-convention")
  string(REGEX MATCH "Unhandled exception: [^\n]*" crash "${output}")
  string(REGEX MATCH "windows-binding [^\n:]*: [0-9]+ passed, [1-9][0-9]* failed" failed
         "${output}")
  # The last line the program printed before it went wrong.
  string(REGEX MATCHALL "(ok   |FAIL )ordinal[^\n]*" progress "${output}")
  list(POP_BACK progress last)
  if(NOT last)
    set(last "before the first operation returned")
  endif()
  if(NOT output MATCHES "calling every operation")
    message("calling convention: not caught: the program did not get to the operations")
  elseif(output MATCHES "windows-binding [^\n:]*: [0-9]+ passed, 0 failed")
    message("calling convention: not caught: every check passed")
  elseif(crash)
    message("calling convention: caught (the program crashed, last: ${last}; ${crash})")
  elseif(failed)
    message("calling convention: caught (${failed})")
  else()
    message("calling convention: not caught: neither a crash nor a failed check")
  endif()
endif()
