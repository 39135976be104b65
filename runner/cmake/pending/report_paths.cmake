# Where the report files and the engine's marker files are, settled once before a run. The
# platform pair comes last: in a unity build no source may follow one that includes windows.h.
list(APPEND runner_sources src/cli/file_settings.cpp)
if(WIN32)
  list(APPEND runner_sources src/platform/file_paths-win32.cpp)
else()
  list(APPEND runner_sources src/platform/file_paths-posix.cpp)
endif()
