# runner_discover_tests(<target>
#                       [TEST_PREFIX <prefix>]
#                       [EXTRA_ARGS <arg>...]
#                       [WORKING_DIRECTORY <dir>]
#                       [PROPERTIES <name> <value>...]
#                       [DISCOVERY_TIMEOUT <seconds>])
#
# Registers with CTest one test per test of the runner program <target>, named <prefix><name>.
# The tests are read when CTest starts, from the program's JSON listing, and read again whenever
# the program is newer than the list kept from the last reading. Each test runs
# `<target> --exact <name> <EXTRA_ARGS>` (through the target's CROSSCOMPILING_EMULATOR when it
# has one) in WORKING_DIRECTORY (default: the current binary directory), carries the label its
# listing gives it (`test` or `benchmark`) besides the LABELS given in PROPERTIES, and is
# DISABLED when the program ignores it. DISCOVERY_TIMEOUT bounds the listing (default 120 s:
# an emulator may first have to set itself up). A property value that is itself a list cannot be
# given through PROPERTIES, but LABELS and ENVIRONMENT may be given more than once: their
# values add up. A TIMEOUT given in PROPERTIES also reaches each test's program, as
# TESTRUN_TIMEOUT in its environment (whole seconds, rounded down; an ENVIRONMENT entry of the
# call's own for TESTRUN_TIMEOUT takes its place), so that the program ends its run itself,
# with complete reports, shortly before CTest would kill it. A test that skips itself at run
# time (or is ignored) is a skipped test for CTest: its program, asked by
# TESTRUN_SKIPPED_EXIT_STATUS in its environment, exits with the test's SKIP_RETURN_CODE
# (77, or the one given in PROPERTIES) when every test it ran skipped and none failed.
include_guard(GLOBAL)

# The CTest-time half, which sits beside this file in the source tree and installed.
include(${CMAKE_CURRENT_LIST_DIR}/RunnerAddDiscoveredTests.cmake)

function(runner_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT"
                        "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "runner_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "runner_discover_tests: ${target} is not a target")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 120)
  endif()

  # LABELS merge with the label of each test's kind, ENVIRONMENT with the program's time-out;
  # the other properties pass as they are.
  set(labels "")
  set(environment "")
  set(run_timeout "")
  set(skip_status 77)
  set(properties "")
  set(pairs ${arg_PROPERTIES})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "runner_discover_tests: PROPERTIES takes pairs of a name and a value")
  endif()
  while(count GREATER 0)
    list(POP_FRONT pairs name value)
    math(EXPR count "${count} - 2")
    if(name STREQUAL "LABELS")
      list(APPEND labels ${value})
    elseif(name STREQUAL "ENVIRONMENT")
      list(APPEND environment "${value}")
    elseif(name STREQUAL "SKIP_RETURN_CODE")
      set(skip_status "${value}")
    else()
      list(APPEND properties "${name}" "${value}")
      if(name STREQUAL "TIMEOUT")
        # CTest takes fractions of a second; the program whole seconds, and none below one.
        string(REGEX MATCH "^[0-9]+" run_timeout "${value}")
      endif()
    endif()
  endwhile()
  # First, so that the call's own ENVIRONMENT entry for it comes later and wins.
  if(run_timeout GREATER 0)
    list(PREPEND environment "TESTRUN_TIMEOUT=${run_timeout}")
  endif()
  # Last, so that the program's status for a skipped run is always the one CTest expects. Only
  # the program's own summary can make a test skipped: whatever a test prints, a run with a
  # failure exits with 101.
  if(NOT skip_status MATCHES "^[0-9]+$" OR skip_status EQUAL 0 OR skip_status GREATER 255
     OR skip_status EQUAL 101)
    message(FATAL_ERROR "runner_discover_tests: SKIP_RETURN_CODE must be a number from 1 to 255 "
                        "other than 101 (the status of a failed run), not '${skip_status}'")
  endif()
  list(APPEND environment "TESTRUN_SKIPPED_EXIT_STATUS=${skip_status}")
  list(APPEND properties SKIP_RETURN_CODE ${skip_status})

  # A target may be discovered more than once (other prefixes, other arguments).
  get_property(calls TARGET ${target} PROPERTY RUNNER_DISCOVER_TESTS_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY RUNNER_DISCOVER_TESTS_CALLS ${calls})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_runner_tests")
  if(calls GREATER 1)
    string(APPEND base "_${calls}")
  endif()

  set(content "# The runner tests of ${target}, read at CTest time (runner_discover_tests).\n")
  set(value_of_target "${target}")
  set(value_of_prefix "${arg_TEST_PREFIX}")
  set(value_of_extra_args "${arg_EXTRA_ARGS}")
  set(value_of_working_directory "${arg_WORKING_DIRECTORY}")
  set(value_of_properties "${properties}")
  set(value_of_labels "${labels}")
  set(value_of_environment "${environment}")
  set(value_of_timeout "${arg_DISCOVERY_TIMEOUT}")
  foreach(setting target prefix extra_args working_directory properties labels environment
                  timeout)
    _runner_bracket(quoted "${value_of_${setting}}")
    string(APPEND content "set(_runner_discovery_${setting} ${quoted})\n")
  endforeach()
  string(APPEND content
    "set(_runner_discovery_executable [==[$<TARGET_FILE:${target}>]==])\n"
    "set(_runner_discovery_emulator "
    "[==[$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>]==])\n"
    "set(_runner_discovery_tests_file [==[${base}_tests-$<CONFIG>.cmake]==])\n"
    "set(_runner_discovery_cmake [==[${CMAKE_COMMAND}]==])\n"
    "include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunnerAddDiscoveredTests.cmake]==])\n"
    "_runner_add_discovered_tests()\n")

  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  set(include_file "${base}_include.cmake")
  if(multi_config)
    # CTest names its configuration (ctest -C) when it reads the include file.
    file(GENERATE OUTPUT "${base}_include-$<CONFIG>.cmake" CONTENT "${content}")
    file(WRITE "${include_file}"
         "if(EXISTS \"${base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")\n"
         "  include(\"${base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")\n"
         "else()\n"
         "  add_test([==[${arg_TEST_PREFIX}${target}_NOT_BUILT]==] [==[${CMAKE_COMMAND}]==]"
         " -E echo \"${target}: no such configuration; run ctest with -C <configuration>\")\n"
         "  set_tests_properties([==[${arg_TEST_PREFIX}${target}_NOT_BUILT]==]"
         " PROPERTIES WILL_FAIL TRUE)\n"
         "endif()\n")
  else()
    file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
