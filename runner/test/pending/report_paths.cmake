# Where the report files land: resolved once before the first test, written through links with
# the replaced file's permissions, and never two settings on one file (report_paths_test.cpp).
add_executable(runner_prog_report_paths programs/report_paths.cpp)
target_link_libraries(runner_prog_report_paths PRIVATE runner)
target_sources(runner_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/report_paths_test.cpp)
add_dependencies(runner_tests runner_prog_report_paths)
