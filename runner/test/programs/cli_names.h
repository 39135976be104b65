// The 22 test names of the native_corvel suite, in registry order (ascending bytes), for
// selection and listing tests that need the suite's names without running its tool.
#pragma once

#include <array>
#include <string_view>

namespace cli_test {

inline constexpr std::array<std::string_view, 22> SUITE_NAMES = {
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

}  // namespace cli_test
