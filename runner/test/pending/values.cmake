target_sources(runner_self_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/self/near_test.cpp)
