list(APPEND runner_sources src/engine/running_tests.cpp)
