# Where the report files and the engine's marker files are, settled once before a run.
if(WIN32)
  list(APPEND runner_sources src/platform/file_paths-win32.cpp)
else()
  list(APPEND runner_sources src/platform/file_paths-posix.cpp)
endif()
list(APPEND runner_sources src/cli/file_settings.cpp)
