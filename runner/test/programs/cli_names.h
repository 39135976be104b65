// The runner's own fixture of 22 test names, in registry order (ascending bytes), for the
// command-line, selection and listing tests, which need many names that share prefixes and
// substrings (filters, --exact, --skip) without running anything.
//
// The names are those the native_corvel suite had when these tests were written; they stay as
// they are because expected/cli_list.txt and the tests' cases spell them out, not because they
// follow the suite: the suite's own command-line tests (tests/test/) check it against its own
// registry, and the suite may rename, add or drop tests without touching this list.
#pragma once

#include <array>
#include <string_view>

namespace cli_names {

inline constexpr std::array<std::string_view, 22> NAMES = {
    "deferred_send_does_not_wake_idle_poll",
    "native_cleanup_session_empty",
    "native_deliver",
    "native_deliver_no_target",
    "native_deliver_with_both_args_backward_compat",
    "native_deliver_without_from_arg_resolution_error",
    "native_list_empty",
    "native_live_commune_with_explicit_id",
    "native_live_commune_without_self_id_resolution_error",
    "native_live_psyche_download_without_self_id_resolution_error",
    "native_live_signoff_with_true_as_first_arg",
    "native_poll_and_deliver",
    "native_reboot_without_id_resolution_error",
    "native_reply",
    "native_reply_without_my_id_resolution_error",
    "native_send_without_from_resolution_error",
    "native_session_resume_empty",
    "native_session_resume_skip_worker",
    "native_setup",
    "native_spool_fallback",
    "native_stop_all",
    "native_stop_nonexistent",
};

}  // namespace cli_names
