# The CTest-time half of runner_discover_tests() (RunnerDiscoverTests.cmake), and the quoting
# both halves share. The include file that runner_discover_tests() registers sets the
# _runner_discovery_* variables, includes this file and calls _runner_add_discovered_tests().

# CTest reads its files with no policies set; the functions keep these wherever they are called.
cmake_policy(VERSION 3.21)

# A bracket argument holding `value` as it is, whatever brackets it contains.
function(_runner_bracket out value)
  set(equals "=")
  # Its closing bracket must not be completed by the end of the value either.
  string(FIND "${value}]" "]${equals}]" found)
  while(NOT found EQUAL -1)
    string(APPEND equals "=")
    string(FIND "${value}]" "]${equals}]" found)
  endwhile()
  # A newline right after the opening bracket is dropped, so a leading one needs a second.
  if(value MATCHES "^\n")
    set(value "\n${value}")
  endif()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

# Each element of `list` as a bracket argument, separated by spaces.
function(_runner_bracket_each out list)
  set(text "")
  foreach(element IN LISTS list)
    _runner_bracket(quoted "${element}")
    string(APPEND text " ${quoted}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A test that fails with `message`, in place of the tests that could not be read.
function(_runner_failing_test out name message)
  set(script "${_runner_discovery_tests_file}.error.cmake")
  _runner_bracket(quoted_message "${message}")
  file(WRITE "${script}" "message(FATAL_ERROR ${quoted_message})\n")
  _runner_bracket(quoted_name "${name}")
  _runner_bracket(quoted_cmake "${_runner_discovery_cmake}")
  _runner_bracket(quoted_script "${script}")
  set(${out} "add_test(${quoted_name} ${quoted_cmake} -P ${quoted_script})\n" PARENT_SCOPE)
endfunction()

# Lines of `text` as a list whose elements keep their `;`, `[` and `]` (restored by
# _runner_line).
function(_runner_split_lines out text)
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_runner_line out line)
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE "${semicolon}" ";" line "${line}")
  string(REPLACE "${open}" "[" line "${line}")
  string(REPLACE "${close}" "]" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The add_test() and set_tests_properties() calls of each test in the JSON listing `output`,
# in `out`; an error text in `error` when the listing cannot be read.
function(_runner_tests_from_listing out error output)
  set(text "")
  set(listed 0)
  set(total "")
  _runner_bracket(quoted_executable "${_runner_discovery_executable}")
  _runner_bracket_each(quoted_emulator "${_runner_discovery_emulator}")
  _runner_bracket_each(quoted_extra_args "${_runner_discovery_extra_args}")
  _runner_bracket_each(quoted_properties "${_runner_discovery_properties}")
  _runner_bracket(quoted_directory "${_runner_discovery_working_directory}")
  _runner_split_lines(lines "${output}")
  foreach(line IN LISTS lines)
    _runner_line(line "${line}")
    if(NOT line MATCHES "^[ \t]*{")
      continue()
    endif()
    string(JSON event ERROR_VARIABLE json_error GET "${line}" event)
    if(json_error)
      set(${error} "unreadable line of the listing (${json_error}): ${line}" PARENT_SCOPE)
      return()
    endif()
    string(JSON type GET "${line}" type)
    if(type STREQUAL "suite" AND event STREQUAL "completed")
      string(JSON total GET "${line}" total)
      continue()
    endif()
    if(NOT event STREQUAL "discovered")
      continue()
    endif()
    math(EXPR listed "${listed} + 1")
    string(JSON name GET "${line}" name)
    string(JSON ignore GET "${line}" ignore)
    _runner_bracket(quoted_test "${_runner_discovery_prefix}${name}")
    _runner_bracket(quoted_name "${name}")
    string(APPEND text "add_test(${quoted_test}${quoted_emulator} ${quoted_executable}"
                       " --exact ${quoted_name}${quoted_extra_args})\n")
    set(labels ${_runner_discovery_labels} ${type})
    _runner_bracket(quoted_labels "${labels}")
    set(environment "")
    if(_runner_discovery_environment)
      _runner_bracket(quoted_environment "${_runner_discovery_environment}")
      set(environment " ENVIRONMENT ${quoted_environment}")
    endif()
    # PROPERTIES come after the directory, so that a project's own WORKING_DIRECTORY wins.
    string(APPEND text "set_tests_properties(${quoted_test} PROPERTIES"
                       " WORKING_DIRECTORY ${quoted_directory}"
                       "${quoted_properties} LABELS ${quoted_labels}${environment}")
    if(ignore STREQUAL "ON")
      string(APPEND text " DISABLED TRUE")
    endif()
    # Where the test is defined, for the tools that show it (a property CTest knows from 3.30).
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.30)
      string(JSON path ERROR_VARIABLE no_path GET "${line}" source_path)
      string(JSON start ERROR_VARIABLE no_line GET "${line}" start_line)
      if(NOT no_path AND NOT no_line AND path)
        _runner_bracket(quoted_position "${path}:${start}")
        string(APPEND text " DEF_SOURCE_LINE ${quoted_position}")
      endif()
    endif()
    string(APPEND text ")\n")
  endforeach()
  # A listing cut short (a crash halfway) must not pass for a smaller registry.
  if(NOT total STREQUAL "${listed}")
    set(${error} "the listing ends before its summary, or its summary counts ${total} "
                 "entries where it lists ${listed}" PARENT_SCOPE)
    return()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
  set(${error} "" PARENT_SCOPE)
endfunction()

# Lists the program's tests and writes them to the tests file; a listing that fails becomes a
# failing test, and is tried again at the next CTest run.
function(_runner_write_tests_file header)
  execute_process(
    COMMAND "${_runner_discovery_cmake}" -E env TESTRUN_UNSTABLE=1 ${_runner_discovery_emulator}
            "${_runner_discovery_executable}" -Z unstable-options --list --format json
    WORKING_DIRECTORY "${_runner_discovery_working_directory}"
    TIMEOUT ${_runner_discovery_timeout}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  set(error "")
  if(NOT result EQUAL 0)
    set(error "listing the tests exited with ${result}")
  else()
    _runner_tests_from_listing(tests error "${output}")
  endif()
  if(error)
    set(name "${_runner_discovery_prefix}${_runner_discovery_target}_DISCOVERY_FAILED")
    string(JOIN " " command ${_runner_discovery_emulator} "${_runner_discovery_executable}")
    string(CONCAT message "${command} -Z unstable-options --list --format json "
                          "(TESTRUN_UNSTABLE=1): ${error}\nstandard output:\n${output}\n"
                          "standard error:\n${errors}")
    _runner_failing_test(tests "${name}" "${message}")
    set(header "${header} failed")
  endif()
  file(WRITE "${_runner_discovery_tests_file}" "${header}\n${tests}")
endfunction()

function(_runner_add_discovered_tests)
  if(NOT EXISTS "${_runner_discovery_executable}")
    _runner_failing_test(test "${_runner_discovery_prefix}${_runner_discovery_target}_NOT_BUILT"
                         "${_runner_discovery_executable} does not exist: build it first")
    file(WRITE "${_runner_discovery_tests_file}" "${test}")
    include("${_runner_discovery_tests_file}")
    return()
  endif()
  # The list is read again when the program, these settings or this script changed, and after
  # a failed reading.
  string(CONCAT settings
    "${_runner_discovery_executable}|${_runner_discovery_emulator}|${_runner_discovery_prefix}|"
    "${_runner_discovery_extra_args}|${_runner_discovery_working_directory}|"
    "${_runner_discovery_properties}|${_runner_discovery_labels}|"
    "${_runner_discovery_environment}")
  string(SHA256 settings "${settings}")
  set(header "# runner_discover_tests ${settings}")
  set(current FALSE)
  if(EXISTS "${_runner_discovery_tests_file}"
     AND NOT "${_runner_discovery_executable}" IS_NEWER_THAN "${_runner_discovery_tests_file}"
     AND NOT "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" IS_NEWER_THAN
             "${_runner_discovery_tests_file}")
    file(STRINGS "${_runner_discovery_tests_file}" first_line LIMIT_COUNT 1)
    if(first_line STREQUAL header)
      set(current TRUE)
    endif()
  endif()
  if(NOT current)
    _runner_write_tests_file("${header}")
  endif()
  include("${_runner_discovery_tests_file}")
endfunction()
