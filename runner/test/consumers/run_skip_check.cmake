# Runs CTest on skip_project (the fixture program ctest_skip's tests, discovered twice) in a
# scratch directory and checks how CTest counts each test: a test that printed a line like the
# runner's summary of a skipped run still passes or fails as it did, and only a test that
# skipped itself is skipped.
#   cmake -DPROGRAM=<ctest_skip program> -DRUNNER_CMAKE_DIR=<runner/cmake>
#         -DPROJECT_DIR=<skip_project> -DWORK_DIR=<scratch directory> -DGENERATOR=<generator>
#         [-DEMULATOR=<program>] -P run_skip_check.cmake
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE ${WORK_DIR})
set(configure_args -S ${PROJECT_DIR} -B ${WORK_DIR} -G ${GENERATOR} -DPROGRAM=${PROGRAM}
                   -DRUNNER_CMAKE_DIR=${RUNNER_CMAKE_DIR})
if(EMULATOR)
  list(APPEND configure_args "-DEMULATOR=${EMULATOR}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${configure_args} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring the skip project failed (${result}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR} --no-tests=error
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

# How CTest counts each test, in the words of its result line.
set(expected_results
  "fails_after_a_summary_line\;\\*\\*\\*Failed"
  "passes_after_a_summary_line\;Passed"
  "skips_itself\;\\*\\*\\*Skipped"
  "fails_in_its_own_process_after_a_summary_line\;\\*\\*\\*Failed"
  "skips_itself_in_its_own_process\;\\*\\*\\*Skipped")
set(problems "")
foreach(prefix plain isolated)
  foreach(expected IN LISTS expected_results)
    list(GET expected 0 name)
    list(GET expected 1 words)
    # "N/M Test #N: NAME ......   Passed    0.01 sec"
    if(NOT output MATCHES "Test +#[0-9]+: ${prefix}\\.${name} \\.+ *${words} ")
      string(APPEND problems "  ${prefix}.${name} is not counted as ${words}\n")
    endif()
  endforeach()
endforeach()
# Two failing tests of each discovery: ctest itself fails.
if(result EQUAL 0)
  string(APPEND problems "  ctest exited with 0\n")
endif()
if(problems)
  message(FATAL_ERROR "CTest counted the fixture's tests wrongly:\n${problems}ctest said:\n"
                      "${output}")
endif()
