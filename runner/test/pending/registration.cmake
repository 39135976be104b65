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
