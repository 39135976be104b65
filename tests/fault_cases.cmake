# The fault cases of fault_check.py, in the order of its CASES table: each is the CTest test
# native_corvel.fault.CASE. Listed here so that configuring needs no Python; fault_check.py
# checks at every run that this list and its table agree.
set(NATIVE_CORVEL_FAULT_CASES
  exit_code_equality
  bare_exit_code
  token_message_has_whole_stream
  invalid_utf8_replaced_per_maximal_subpart
  token_in_valid_part_passes
  signal_death_is_minus_one
  empty_output_message_alone
  existence_check_text
  absence_message_has_whole_stream
  either_token_missing
  either_token_second_passes
  big_streams_drained
  lowercase_usage_fails_commune_without_id
  lowercase_usage_passes_explicit_id
  session_id_removed_for_main_run
  session_id_inherited_otherwise
  hung_run_killed
  hung_run_with_child_killed
  hung_waited_poll_killed
  poll_left_running_ends_with_its_home
  poll_exits_early
  poll_killed_early
  deferred_send_wakes_poll
  poll_not_woken
  poll_exits_non_zero
  poll_drops_deferred_crlf_lines
  collection_stops_at_invalid_line
  emulated_poll_passes
  cleanup_skipped_after_failure
  cleanup_runs_after_pass
  missing_tool_run_check
  missing_tool_background_start
  missing_tool_plain_run
)
