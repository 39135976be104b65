list(APPEND runner_sources
  src/report/captured_output.cpp
  src/report/kept_bytes.cpp
  src/report/text_pieces.cpp)
if(WIN32)
  list(APPEND runner_sources src/platform/spill_file-win32.cpp)
else()
  list(APPEND runner_sources src/platform/spill_file-posix.cpp)
endif()
