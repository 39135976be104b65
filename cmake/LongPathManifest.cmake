# Every program of the build carries a manifest that declares it long-path aware, so that where
# the system allows long paths (Windows 10 and later, with LongPathsEnabled) the Win32 calls of
# the C and C++ runtime take paths over 260 characters. The project's own file calls add the
# "\\?\" prefix as well, which works whatever the system's setting.
set(long_path_manifest ${CMAKE_CURRENT_LIST_DIR}/long_paths.manifest)
set(executables_only "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
if(MSVC)
  add_link_options("$<${executables_only}:/MANIFEST:EMBED;/MANIFESTINPUT:${long_path_manifest}>")
else()
  # The resource is compiled once, when CMake runs, and linked into every executable.
  set(long_path_resource ${CMAKE_BINARY_DIR}/long_paths_manifest.o)
  execute_process(
    COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff
            --include-dir=${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/long_paths.rc
            ${long_path_resource}
    RESULT_VARIABLE resource_result)
  if(NOT resource_result EQUAL 0)
    message(FATAL_ERROR "cannot compile the long-path manifest with ${CMAKE_RC_COMPILER}")
  endif()
  add_link_options("$<${executables_only}:${long_path_resource}>")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${long_path_manifest} ${CMAKE_CURRENT_LIST_DIR}/long_paths.rc)
