// The suite's 22 test bodies (tests/native_corvel.cpp), for the registry that names them
// (tests/registry.cpp). A body returns when its test passed; a failed check leaves it through
// the runner's failure.
#pragma once

namespace native_corvel {

void native_list_empty();
void native_setup();
void native_stop_nonexistent();
void native_stop_all();
void native_cleanup_session_empty();
void native_session_resume_empty();
void native_deliver();
void native_deliver_no_target();
void native_reply();
void native_session_resume_skip_worker();
void native_poll_and_deliver();
void deferred_send_does_not_wake_idle_poll();
void native_spool_fallback();
void native_deliver_without_from_arg_resolution_error();
void native_deliver_with_both_args_backward_compat();
void native_reply_without_my_id_resolution_error();
void native_send_without_from_resolution_error();
void native_reboot_without_id_resolution_error();
void native_live_commune_without_self_id_resolution_error();
void native_live_commune_with_explicit_id();
void native_live_psyche_download_without_self_id_resolution_error();
void native_live_signoff_with_true_as_first_arg();

}  // namespace native_corvel
