# project_gtest_tests(TARGET [TEST_PREFIX prefix] [FILTER pattern] [LABELS label...])
# project_runner_tests(TARGET [TEST_PREFIX prefix] [LABELS label...])
#
# A test program of the project as CTest tests: a GoogleTest program, or one written with the
# project's own runner. Natively each of its tests is a CTest test of its own (discovered when
# CTest starts). Under an emulator (a Windows build whose tests run in Wine) a program's start
# costs more than most of its tests, so there the program runs once with all its tests (named
# PREFIX + TARGET); its output still names each test. The program builds without the
# optimiser: how fast a test program runs does not matter, and optimising them was most of a
# build's time.

# What every test program of the project gets: no optimiser, and batches of 8 sources where
# the project builds its tests as unity builds.
function(project_test_program target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-O0>)
  if(UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# FILTER is a GoogleTest filter (`Host*`, `-Host*`).
function(project_gtest_tests target)
  cmake_parse_arguments(arg "" "TEST_PREFIX;FILTER" "LABELS" ${ARGN})
  project_test_program(${target})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(name ${arg_TEST_PREFIX}${target})
    set(filter_args "")
    if(arg_FILTER)
      list(APPEND filter_args --gtest_filter=${arg_FILTER})
      if(arg_FILTER MATCHES "^-")
        string(APPEND name ".rest")
      else()
        string(MAKE_C_IDENTIFIER "${arg_FILTER}" filter_name)
        string(APPEND name ".${filter_name}")
      endif()
    endif()
    add_test(NAME ${name} COMMAND ${target} ${filter_args})
    if(arg_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
    endif()
    return()
  endif()
  set(options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  if(arg_TEST_PREFIX)
    list(APPEND options TEST_PREFIX ${arg_TEST_PREFIX})
  endif()
  if(arg_FILTER)
    list(APPEND options TEST_FILTER ${arg_FILTER})
  endif()
  if(arg_LABELS)
    list(APPEND options PROPERTIES LABELS "${arg_LABELS}")
  endif()
  gtest_discover_tests(${target} ${options})
endfunction()

# Natively through runner_discover_tests, which also labels each test `test` or `benchmark`
# and disables ignored ones; under an emulator the one CTest test fails when any test fails,
# and the runner's summary names them.
function(project_runner_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "LABELS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "project_runner_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  project_test_program(${target})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(name ${arg_TEST_PREFIX}${target})
    add_test(NAME ${name} COMMAND ${target})
    if(arg_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}")
    endif()
    return()
  endif()
  set(options "")
  if(arg_TEST_PREFIX)
    list(APPEND options TEST_PREFIX ${arg_TEST_PREFIX})
  endif()
  # (A test that skips itself is a skip in CTest: runner_discover_tests sees to it.)
  # Properties are name-value pairs: one pair per label.
  if(arg_LABELS)
    list(APPEND options PROPERTIES)
  endif()
  foreach(label IN LISTS arg_LABELS)
    list(APPEND options LABELS ${label})
  endforeach()
  runner_discover_tests(${target} ${options})
endfunction()
