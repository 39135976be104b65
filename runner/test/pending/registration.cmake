# ---- Registration: timeouts out of range do not compile ----
# Only natively, as the other misuses: the compiler is all they need.
if(NOT CMAKE_CROSSCOMPILING)
  foreach(number RANGE 1 6)
    set(test runner.timeout_out_of_range_does_not_compile.${number})
    add_test(NAME ${test}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -DMISUSE=${number}
                     -I${CMAKE_CURRENT_SOURCE_DIR}/../include
                     ${CMAKE_CURRENT_SOURCE_DIR}/misuse/timeout.cpp)
    set_tests_properties(${test} PROPERTIES
                         PASS_REGULAR_EXPRESSION "timeout_must_be_more_than_zero_and_at_most_49_days")
  endforeach()
endif()

# ---- Registration: only the runner's own summary makes a CTest test skipped ----
# A fixture whose tests print what looks like a summary of a skipped run, and tests that skip
# themselves; run_skip_check.cmake runs CTest on them, discovered by runner_discover_tests() in
# a project of their own, and checks how CTest counts each.
add_executable(runner_prog_ctest_skip programs/ctest_skip.cpp)
target_link_libraries(runner_prog_ctest_skip PRIVATE runner)
add_dependencies(runner_tests runner_prog_ctest_skip)
target_sources(runner_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/skip_status_test.cpp)
set(skip_check_args "")
set(skip_check_environment "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " skip_check_emulator)
  list(APPEND skip_check_args "-DEMULATOR=${skip_check_emulator}")
  if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "/wine-run$")
    list(APPEND skip_check_environment WINE_RUN_PREFIX=${CMAKE_BINARY_DIR}/wineprefix)
  endif()
endif()
add_test(NAME runner.discovered_tests_are_skipped_only_by_the_runner
         COMMAND ${CMAKE_COMMAND}
                 -DPROGRAM=$<TARGET_FILE:runner_prog_ctest_skip>
                 -DRUNNER_CMAKE_DIR=${runner_SOURCE_DIR}/cmake
                 -DPROJECT_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumers/skip_project
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/skip_check
                 "-DGENERATOR=${CMAKE_GENERATOR}"
                 ${skip_check_args}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/consumers/run_skip_check.cmake)
set_tests_properties(runner.discovered_tests_are_skipped_only_by_the_runner PROPERTIES
                     ENVIRONMENT "${skip_check_environment}")
