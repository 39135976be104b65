# The exit status of a run in which every test skipped, when the environment asks for one.
list(APPEND runner_sources src/cli/skip_status.cpp)
