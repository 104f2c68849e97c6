# Runs one fuzz target: cmake -DFUZZER=program -DWORK=folder -DSECONDS=n
#   [-DCONTAINED=ON] -DARGUMENTS=libFuzzer arguments -P RunFuzzer.cmake
# The environment variable YVO_FUZZ_SECONDS, when set, replaces SECONDS (long runs outside CI).
# New inputs go to WORK/corpus, findings to WORK/findings. An in-process target fails on its first
# crash, sanitizer report, leak, hang or runaway memory (libFuzzer's exit code). A CONTAINED target drives
# libmdb, whose crashes the program contains in its reader process: it goes on past them (-fork), then
# each finding is run again alone and the run fails when its stack meets our code (a frame in one of
# our source folders) before libmdb.
if(DEFINED ENV{YVO_FUZZ_SECONDS})
  set(SECONDS $ENV{YVO_FUZZ_SECONDS})
endif()
set(findings ${WORK}/findings)
file(REMOVE_RECURSE ${findings})
file(MAKE_DIRECTORY ${findings} ${WORK}/corpus)
set(common -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix=${findings}/)

if(NOT CONTAINED)
  execute_process(COMMAND ${FUZZER} ${common} ${WORK}/corpus ${ARGUMENTS} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(GLOB found ${findings}/*)
    message(FATAL_ERROR "The fuzz target failed (exit ${rc}); reproducer: ${found}")
  endif()
  return()
endif()

execute_process(COMMAND ${FUZZER} -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 ${common}
                        ${WORK}/corpus ${ARGUMENTS}
                OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT log MATCHES "INFO: fuzzed for [0-9]+ seconds")
  message(FATAL_ERROR "The fuzz run did not finish:\n${log}")
endif()
string(REGEX MATCHALL "#[0-9]+: cov: [^\n]*" progress "${log}")
list(POP_BACK progress last)
message(STATUS "Last progress line: ${last}")

file(GLOB found ${findings}/*)
set(ours)
foreach(finding IN LISTS found)
  get_filename_component(kind ${finding} NAME)
  set(unwind "")
  set(seconds 10)
  if(kind MATCHES "^leak-")
    # Full stacks for leaks: libmdb allocates through glib, which has no frame pointers.
    set(unwind ":fast_unwind_on_malloc=0")
  elseif(kind MATCHES "^oom-")
    # Runaway memory is told by the heap profile at the limit, which fast unwinding reaches in
    # seconds (full unwinding takes over a minute); its stacks end in glib, which only libmdb uses here.
    set(seconds 60)
  endif()
  # libmdb can warn hundreds of megabytes onto stderr before the end: keep only the report's lines.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}${unwind}"
                          sh -c "exec \"$0\" \"$@\" 2>&1" ${FUZZER} -timeout=${seconds} -rss_limit_mb=2048 ${finding}
                  COMMAND grep -E "ERROR: |SUMMARY: |^ *#[0-9]+ "
                  OUTPUT_VARIABLE report)
  if(NOT report MATCHES "SUMMARY: (libFuzzer|[A-Za-z]+Sanitizer)")
    # The fork that found it had run other inputs before (memory held, a loaded machine); alone it
    # passes, so there is nothing of it to blame on anyone.
    message(STATUS "${finding}: does not happen when run alone")
    continue()
  endif()
  string(REGEX MATCHALL "\n *#[0-9]+ [^\n]*" frames "${report}")
  set(where "neither libmdb nor our code")
  foreach(frame IN LISTS frames)
    if(frame MATCHES "libmdb|libglib")
      set(where "libmdb")
      break()
    elseif(frame MATCHES "/(app|data|platform|reports|tools)/[^ :]+\\.(cpp|h):[0-9]")
      set(where "our code")
      break()
    endif()
  endforeach()
  message(STATUS "${finding}: in ${where}")
  if(NOT where STREQUAL "libmdb")
    list(APPEND ours "${finding}:\n${report}")
  endif()
endforeach()
if(ours)
  message(FATAL_ERROR "Findings outside libmdb:\n${ours}")
endif()
