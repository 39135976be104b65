# Ending children with the run however it ends.
if(WIN32)
  list(APPEND runner_sources src/platform/parent_death-win32.cpp)
else()
  list(APPEND runner_sources src/platform/parent_death-posix.cpp)
endif()
