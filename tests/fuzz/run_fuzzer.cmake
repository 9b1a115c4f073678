# Runs one fuzz harness as a CTest test (cmake -P), for a bounded number of
# inputs:
#   FUZZER    the harness
#   RUNS      inputs to run, seeds included (-runs)
#   MAX_TIME  seconds at most (-max_total_time)
#   WORK      this test's directory for the corpus and crash artifacts
# The run is the same every time: a fixed seed, and no mutations from the
# operands of comparisons (-use_cmp=0), which carry what differs from run
# to run (scratch paths, process ids, clock stamps, the files' random
# identities) into the inputs made next. Campaigns by hand keep both (see
# CMakeLists.txt).
# The harness writes its seeds into a fresh corpus; its scratch files go to
# a directory of their own (TMPDIR) under $TOLVEXAN_FUZZ_TMPDIR, else
# /dev/shm where that can be used (the library syncs every commit), else
# WORK. The test fails when the harness finds anything, keeping the input in
# WORK/artifacts, and when it leaves a file behind. The corpus and the
# scratch directory are removed either way.
foreach(var FUZZER RUNS MAX_TIME WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzzer.cmake needs -D${var}=...")
  endif()
endforeach()

string(RANDOM LENGTH 12 tag)
set(bases)
if(DEFINED ENV{TOLVEXAN_FUZZ_TMPDIR})
  list(APPEND bases $ENV{TOLVEXAN_FUZZ_TMPDIR})
endif()
list(APPEND bases /dev/shm ${WORK})
set(scratch "")
foreach(base ${bases})
  if(IS_DIRECTORY ${base} OR base STREQUAL WORK)
    execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory ${base}/tolvexan-fuzz-${tag}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0 AND IS_DIRECTORY ${base}/tolvexan-fuzz-${tag})
      set(scratch ${base}/tolvexan-fuzz-${tag})
      break()
    endif()
  endif()
endforeach()
if(scratch STREQUAL "")
  message(FATAL_ERROR "no directory for the fuzzer's scratch files")
endif()

set(corpus ${WORK}/corpus)
file(REMOVE_RECURSE ${corpus})
file(MAKE_DIRECTORY ${corpus} ${WORK}/artifacts)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TOLVEXAN_FUZZ_SEEDS=${corpus} TMPDIR=${scratch} ${FUZZER}
  RESULT_VARIABLE seeds_rc)
set(run_rc 0)
if(seeds_rc EQUAL 0)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${scratch}
            ${FUZZER} -runs=${RUNS} -max_total_time=${MAX_TIME} -seed=1 -use_cmp=0
            -artifact_prefix=${WORK}/artifacts/ -print_final_stats=1 ${corpus}
    RESULT_VARIABLE run_rc)
endif()

file(GLOB_RECURSE left LIST_DIRECTORIES true ${scratch}/*)
file(REMOVE_RECURSE ${scratch} ${corpus})

if(NOT seeds_rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} could not write its seeds (${seeds_rc})")
endif()
if(NOT run_rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (${run_rc}); the input is in ${WORK}/artifacts")
endif()
if(left)
  message(FATAL_ERROR "${FUZZER} left files behind: ${left}")
endif()
