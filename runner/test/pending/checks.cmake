# The checks' failure texts: notes, escaped messages, a skip inside check_throws.
add_executable(runner_prog_check_texts programs/check_texts.cpp)
target_link_libraries(runner_prog_check_texts PRIVATE runner)
add_dependencies(runner_tests runner_prog_check_texts)
target_sources(runner_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/check_texts_test.cpp)

# Misuses of RUNNER_CHECK and RUNNER_EXPECT that must not compile (see the cases above):
# a comma outside parentheses, whatever its operands, and a chain of comparisons.
if(NOT CMAKE_CROSSCOMPILING)
  set(check_misuse_cases "4\;take one condition" "5\;take one condition" "6\;take one condition"
                         "7\;take one condition" "8\;take one condition" "9\;take one condition"
                         "10\;take one comparison" "11\;take one comparison"
                         "12\;always holds")
  foreach(misuse_case IN LISTS check_misuse_cases)
    list(GET misuse_case 0 number)
    list(GET misuse_case 1 words)
    add_test(NAME runner.misuse_does_not_compile.${number}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -DMISUSE=${number}
                     -I${CMAKE_CURRENT_SOURCE_DIR}/../include
                     ${CMAKE_CURRENT_SOURCE_DIR}/misuse/misuse.cpp)
    set_tests_properties(runner.misuse_does_not_compile.${number} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${words}")
  endforeach()
endif()
