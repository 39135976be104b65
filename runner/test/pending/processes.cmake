# Children that end with their run however it ends.
target_sources(runner_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/child_lifetime_test.cpp)
add_executable(runner_prog_hung_children programs/hung_children.cpp)
target_link_libraries(runner_prog_hung_children PRIVATE runner)
add_dependencies(runner_tests runner_prog_hung_children)
