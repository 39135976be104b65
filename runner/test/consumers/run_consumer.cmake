# Configures, builds and tests the consumer project (PROJECT_DIR) in a fresh WORK_DIR, the
# runner taken by ROUTE, as its user would; fails unless CTest ran exactly the consumer's own
# tests (project/expected.cmake), those expected to pass passing and the ignored one disabled.
#   cmake -DROUTE=find_package|fetchcontent -DREPOSITORY=<repository>
#         -DPROJECT_DIR=<consumer project> -DWORK_DIR=<scratch directory>
#         -DINSTALL_FROM=<build to install the runner from, for find_package>
#         -DGENERATOR=<generator> [-DMAKE_PROGRAM=<path>] [-DBUILD_TYPE=<type>]
#         [-DCXX_COMPILER=<path> | -DTOOLCHAIN_FILE=<path>] [-DEMULATOR=<program>]
#         -P run_consumer.cmake
cmake_minimum_required(VERSION 3.21)

foreach(required ROUTE REPOSITORY PROJECT_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_consumer.cmake: -D${required}=... is required")
  endif()
endforeach()

# Runs a command; stops with its output when it fails. Its output is left in step_output and
# the seconds it took are reported.
function(run_step what)
  string(TIMESTAMP start "%s")
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(TIMESTAMP end "%s")
  math(EXPR seconds "${end} - ${start}")
  message(STATUS "${what}: ${seconds} s")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(step_output "${output}" PARENT_SCOPE)
endfunction()

function(fail_check message)
  message(FATAL_ERROR "${ROUTE} consumer: ${message}")
endfunction()

# Installs the whole build into a prefix of its own, which must then hold the runner and nothing
# else.
function(install_runner prefix)
  set(config_args "")
  if(BUILD_TYPE)
    set(config_args --config ${BUILD_TYPE})
  endif()
  run_step("install ${INSTALL_FROM}" ${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${prefix}
           ${config_args})
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  set(library_pattern "^lib[^/]*/(lib)?runner(_main|_subprocess|_base)?\\.(a|lib)$")
  set(package_pattern "^lib[^/]*/cmake/runner/[^/]+\\.cmake$")
  foreach(file IN LISTS installed)
    if(NOT file MATCHES "^include/runner/(detail/)?[^/]+\\.h$"
       AND NOT file MATCHES "${library_pattern}" AND NOT file MATCHES "${package_pattern}"
       AND NOT file MATCHES "^share/runner/unstable_options\\.cpp$")
      fail_check("installing the build installed ${file}, which is not part of the runner")
    endif()
  endforeach()
  foreach(expected "include/runner/test\\.h" "include/runner/detail/value_ref\\.h"
                   "(lib)?runner\\.(a|lib)" "(lib)?runner_main\\.(a|lib)"
                   "(lib)?runner_subprocess\\.(a|lib)" "(lib)?runner_base\\.(a|lib)"
                   "runnerConfig\\.cmake" "runnerConfigVersion\\.cmake" "runnerTargets\\.cmake"
                   "RunnerDiscoverTests\\.cmake" "share/runner/unstable_options\\.cpp")
    set(found ${installed})
    list(FILTER found INCLUDE REGEX "(^|/)${expected}$")
    if(NOT found)
      fail_check("installing the build did not install ${expected}")
    endif()
  endforeach()
endfunction()

# The consumer's CTest tests as CTest lists them: names, and of each its DISABLED and LABELS.
function(read_test_listing build_dir config_args)
  run_step("list the consumer's tests" ${CMAKE_CTEST_COMMAND} --test-dir ${build_dir}
           ${config_args} --show-only=json-v1)
  string(JSON count LENGTH "${step_output}" tests)
  set(names "")
  set(disabled "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON name GET "${step_output}" tests ${index} name)
      list(APPEND names "${name}")
      string(JSON property_count ERROR_VARIABLE no_properties LENGTH "${step_output}" tests
             ${index} properties)
      set(labels "")
      if(NOT no_properties AND property_count GREATER 0)
        math(EXPR last_property "${property_count} - 1")
        foreach(p RANGE ${last_property})
          string(JSON key GET "${step_output}" tests ${index} properties ${p} name)
          string(JSON value GET "${step_output}" tests ${index} properties ${p} value)
          if(key STREQUAL "DISABLED" AND value)
            list(APPEND disabled "${name}")
          elseif(key STREQUAL "LABELS")
            string(JSON labels GET "${step_output}" tests ${index} properties ${p} value 0)
          endif()
        endforeach()
      endif()
      if(NOT labels STREQUAL "test")
        fail_check("${name} is labelled '${labels}', not with its kind 'test'")
      endif()
    endforeach()
  endif()
  set(listed_names "${names}" PARENT_SCOPE)
  set(listed_disabled "${disabled}" PARENT_SCOPE)
endfunction()

function(check_same_set what actual expected)
  list(SORT actual)
  list(SORT expected)
  if(NOT actual STREQUAL expected)
    list(JOIN actual "\n  " actual_text)
    list(JOIN expected "\n  " expected_text)
    fail_check("${what}:\n  ${actual_text}\nexpected:\n  ${expected_text}")
  endif()
endfunction()

include(${PROJECT_DIR}/expected.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(build_dir ${WORK_DIR}/build)

set(configure_args -S ${PROJECT_DIR} -B ${build_dir} -G ${GENERATOR} -DROUTE=${ROUTE}
                   -DREPOSITORY=${REPOSITORY} -DRUNNER_UNITY_BUILD=ON)
if(MAKE_PROGRAM)
  list(APPEND configure_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
if(BUILD_TYPE)
  list(APPEND configure_args -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(TOOLCHAIN_FILE)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
elseif(CXX_COMPILER)
  list(APPEND configure_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
if(EMULATOR)
  list(APPEND configure_args -DCMAKE_CROSSCOMPILING_EMULATOR=${EMULATOR})
endif()
if(ROUTE STREQUAL "find_package")
  set(prefix ${WORK_DIR}/prefix)
  install_runner(${prefix})
  list(APPEND configure_args -DCMAKE_PREFIX_PATH=${prefix})
  if(TOOLCHAIN_FILE)
    # A cross toolchain looks for packages under its target's root only: the package is named.
    file(GLOB config ${prefix}/*/cmake/runner/runnerConfig.cmake)
    get_filename_component(config_dir "${config}" DIRECTORY)
    list(APPEND configure_args -Drunner_DIR=${config_dir})
  endif()
endif()

set(config_args "")
if(BUILD_TYPE)
  set(config_args -C ${BUILD_TYPE})
endif()
run_step("configure the ${ROUTE} consumer" ${CMAKE_COMMAND} ${configure_args})
run_step("build the ${ROUTE} consumer" ${CMAKE_COMMAND} --build ${build_dir} --parallel 2)
string(TIMESTAMP start "%s")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${build_dir} ${config_args}
                        --output-on-failure --no-tests=error
                RESULT_VARIABLE result OUTPUT_VARIABLE ctest_output ERROR_VARIABLE ctest_output)
string(TIMESTAMP end "%s")
math(EXPR seconds "${end} - ${start}")
message(STATUS "ctest of the ${ROUTE} consumer: ${seconds} s")
if(NOT result EQUAL 0)
  fail_check("its ctest failed (${result}):\n${ctest_output}")
endif()

# Each passing test ran the one test of its name, which passed (read from CTest's log before
# the listing below replaces it).
file(READ ${build_dir}/Testing/Temporary/LastTest.log log)
foreach(name IN LISTS EXPECTED_PASSING)
  string(REGEX REPLACE "^consumer\\." "" test_name "${name}")
  string(FIND "${log}" "test ${test_name} ... ok" at)
  if(at EQUAL -1)
    fail_check("the output of ${name} has no 'test ${test_name} ... ok':\n${log}")
  endif()
endforeach()

# Exactly its own tests: none of the repository's came along.
read_test_listing(${build_dir} "${config_args}")
check_same_set("CTest has the tests" "${listed_names}"
               "${EXPECTED_PASSING};${EXPECTED_DISABLED}")
check_same_set("the disabled tests are" "${listed_disabled}" "${EXPECTED_DISABLED}")
foreach(name IN LISTS EXPECTED_DISABLED)
  # Its result line: "N/M Test #N: NAME .....***Not Run (Disabled)".
  string(FIND "${ctest_output}" ": ${name} ." at)
  set(result_line "")
  if(NOT at EQUAL -1)
    string(SUBSTRING "${ctest_output}" ${at} -1 result_line)
    string(REGEX REPLACE "\n.*" "" result_line "${result_line}")
  endif()
  if(NOT result_line MATCHES "\\*\\*\\*Not Run \\(Disabled\\) ")
    fail_check("ctest does not report ${name} as not run (disabled):\n${ctest_output}")
  endif()
endforeach()

# The program opened the unstable-options gate through its target property: a machine-readable
# format needs neither TESTRUN_UNSTABLE nor -Z.
file(GLOB_RECURSE program ${build_dir}/consumer_tests ${build_dir}/consumer_tests.exe)
list(GET program 0 program)
set(emulator_command "")
if(EMULATOR)
  separate_arguments(emulator_command UNIX_COMMAND "${EMULATOR}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TESTRUN_UNSTABLE ${emulator_command}
                        ${program} --format junit --exact adds_up
                RESULT_VARIABLE result OUTPUT_VARIABLE junit_output ERROR_VARIABLE junit_output)
if(NOT result EQUAL 0 OR NOT junit_output MATCHES "<testsuites")
  fail_check("its program, which opened the unstable-options gate, refused --format junit "
             "(${result}):\n${junit_output}")
endif()
message(STATUS "${ROUTE} consumer: ${ctest_output}")
