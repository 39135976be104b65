// Each command line against a fresh home: exit status, status tokens and what must not appear.
#include <runner/test.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"
#include "perch_record.h"
#include "support/cli_harness.h"
#include "support/text_checks.h"

namespace commands {
namespace {

using namespace corvel;
namespace fs = std::filesystem;

// A perch as add_perch writes it to disk. The state matters when a command looks for the caller's
// own perch by session: one that is "working" is passed over.
struct Perch {
  std::string id;
  std::string session;
  std::string state = "listener";
};

// One command line with its surroundings and expected end. Both token lists are searched in
// standard error, even for commands that succeed, and an absent session leaves CORVEL_SESSION_ID
// out of what check() adds to the environment.
struct Case {
  std::string name;
  std::vector<Perch> perches;
  std::vector<std::string> args;
  std::optional<std::string> input;
  int status;
  std::vector<std::string> required;  // on standard error
  std::vector<std::string> forbidden;
  std::optional<std::string> session;  // CORVEL_SESSION_ID
};

// Writes the perch's files directly instead of running setup, so a case can choose the session and
// state and does not depend on another command working.
void add_perch(const fs::path& home, const Perch& perch) {
  const fs::path dir = home / ".kry" / "corvelery" / perch.id;
  fs::create_directories(dir / "inbox");
  // Opening the stream is what creates the file; it stays empty.
  std::ofstream(dir / "ready").flush();
  PerchRecord record;
  record.corvel_id = perch.id;
  record.pid = 999999;
  record.started = "2026-01-01T00:00:00Z";
  record.session_id = perch.session;
  record.state = perch.state;
  // Binary mode keeps the bytes as record_to_json made them, with no line end translation on
  // Windows.
  std::ofstream(dir / "info.json", std::ios::binary) << record_to_json(record);
}

// By default a case fails if the usage text appears, since a well-formed request that goes wrong
// should report its own error. Cases that set a session must spell out the forbidden list too,
// because a default argument cannot be skipped.
Case make(std::string name, std::vector<Perch> perches, std::vector<std::string> args,
          std::optional<std::string> input, int status, std::vector<std::string> required,
          std::vector<std::string> forbidden = {"Usage:", "usage:"},
          std::optional<std::string> session = std::nullopt) {
  // Aggregate initialization goes by position, so this order must follow the fields of Case.
  return Case{std::move(name), std::move(perches),  std::move(args),      std::move(input),
              status,          std::move(required), std::move(forbidden), std::move(session)};
}

const std::string RESOLVE_FAILURE = "Could not determine your perch";
// As required tokens it asks for nothing; as forbidden tokens it lifts the default ban on the
// usage text.
const std::vector<std::string> NO_TOKENS = {};

// The groups follow the exit status: 1 for a request that cannot be carried out, 0 for success, 2
// for bad input. The session cases show how the caller is found: with a and b both in session
// "mine" the command gives up and names both, while with a and the worker a-w1 only the listener a
// counts and the send succeeds.
std::vector<Case> cases() {
  return {
      // The caller's own perch cannot be found.
      make("deliver_without_from", {{"targetid", ""}}, {"deliver", "targetid"}, "test message\n", 1,
           {RESOLVE_FAILURE, "corvel send"}),
      make("reply_without_my_id", {}, {"reply", "sometarget"}, "reply body\n", 1,
           {RESOLVE_FAILURE}),
      make("send_without_from", {}, {"send", "sometarget"}, "send body\n", 1, {RESOLVE_FAILURE}),
      make("reboot_without_id", {}, {"reboot"}, std::nullopt, 1, {RESOLVE_FAILURE}),
      make("psyche_download_without_id", {}, {"live", "psyche-download"}, std::nullopt, 1,
           {RESOLVE_FAILURE}),
      make("signoff_true_without_id", {}, {"live", "signoff", "true"}, std::nullopt, 1,
           {RESOLVE_FAILURE}),
      make("commune_names_a_missing_perch", {}, {"live", "commune", "hello"}, "world", 1,
           {"NO_PERCH:hello"}),
      make("commune_with_explicit_id", {{"communer", ""}}, {"live", "commune", "communer"},
           "my commune message", 0, {"COMMUNED:0"}),
      make("session_without_perch", {{"a", "other"}}, {"send", "a"}, "x", 1,
           {RESOLVE_FAILURE, "no perch belongs to session 'mine'"}, {"Usage:"}, "mine"),
      make("session_with_two_perches", {{"a", "mine"}, {"b", "mine"}}, {"send", "a"}, "x", 1,
           {RESOLVE_FAILURE, "several perches", "a, b"}, {"Usage:"}, "mine"),
      make("workers_are_never_resolved", {{"w", "mine", "working"}}, {"reboot"}, std::nullopt, 1,
           {RESOLVE_FAILURE}, {"Usage:"}, "mine"),
      make("session_resolves_the_listener", {{"a", "mine"}, {"a-w1", "mine", "working"}, {"t", ""}},
           {"send", "t"}, "x", 0, {"SENT:t"}, {"Usage:"}, "mine"),
      // Requests that cannot be carried out.
      make("deliver_to_missing_perch", {}, {"deliver", "nosuchid", "fromid"}, "msg\n", 1,
           {"NO_PERCH:nosuchid"}),
      make("reply_without_messages", {{"me", ""}, {"you", ""}}, {"reply", "you", "me"}, "x", 1,
           {"NO_MESSAGES:you"}),
      make("reboot_missing_perch", {}, {"reboot", "ghost"}, std::nullopt, 1, {"NO_PERCH:ghost"}),
      make("poll_missing_perch", {}, {"poll", "ghost", "--once"}, std::nullopt, 1,
           {"NO_PERCH:ghost"}),
      // Requests that succeed on an empty home.
      make("list_empty", {}, {"list"}, std::nullopt, 0, {"No corvels."}),
      make("stop_unknown", {}, {"stop", "nosuchid"}, std::nullopt, 0, {"STOPPED:nosuchid"}),
      make("stop_all", {}, {"stop", "--all"}, std::nullopt, 0, {"STOPPED:all"}),
      make("session_resume_empty", {}, {"session-resume"}, std::nullopt, 0, NO_TOKENS),
      make("cleanup_session_empty", {}, {"cleanup-session"}, std::nullopt, 0, NO_TOKENS),
      make("setup", {}, {"setup", "testid"}, std::nullopt, 0, {"READY:testid"}),
      // Bad input.
      make("empty_message", {{"t", ""}}, {"send", "t", "me"}, "", 2, {"the message is empty"}),
      make("hook_input_not_json", {}, {"session-resume"}, "not json", 2, {"not a JSON object"}),
      make("invalid_target", {}, {"deliver", "../etc", "me"}, "x", 2,
           {"invalid identity '../etc'"}),
      make("invalid_sender", {{"t", ""}}, {"send", "t", ".me"}, "x", 2, {"invalid identity"}),
      make("invalid_setup_id", {}, {"setup", "a/b"}, std::nullopt, 2, {"invalid identity"}),
      make("empty_identity", {}, {"stop", ""}, std::nullopt, 2, {"invalid identity"}),
      make("control_chars_are_escaped", {}, {"setup", "a\x1b[2J"}, std::nullopt, 2,
           {"'a\\x1b[2J'"}),
      make("invalid_signoff_id", {}, {"live", "signoff", "false", "nul"}, std::nullopt, 2,
           {"invalid identity"}),
  };
}

// Command lines of the wrong shape, which must end with 2 and show the usage. A well-formed line
// with a bad value, such as setup a/b in cases(), also ends with 2 but must not show it.
std::vector<Case> usage_cases() {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"fly"},
      {"live"},
      {"live", "dance"},
      {"setup"},
      {"setup", "a", "b"},
      {"send", "a", "--bogus"},
      {"poll", "a", "--deferred"},
      {"stop"},
      {"stop", "a", "--all"},
      {"list", "extra"},
      {"deliver", "a", "b", "c"},
      {"live", "signoff", "maybe", "x"},
      {"live", "commune", "a", "b"},
      {"setup", "-x"},
  };
  std::vector<Case> result;
  for (const auto& args : lines) {
    // NO_TOKENS is needed here: the default forbidden list holds "Usage:", which is part of the
    // very text required.
    result.push_back(make("usage", {}, args, std::nullopt, 2, {"Usage: corvel"}, NO_TOKENS));
  }
  return result;
}

// The command line as it would be typed, for the notes of failures.
std::string command_line(const std::vector<std::string>& args) {
  std::string line = "corvel";
  // Arguments are not quoted, so an empty one shows up only as an extra space.
  for (const auto& arg : args) line += " " + arg;
  return line;
}

// Runs one case in a home of its own, so cases can neither see each other's perches nor depend on
// their order.
void check(const Case& c) {
  auto note = runner::note(c.name, ": ", command_line(c.args));
  base::TempDir home;
  for (const auto& perch : c.perches) add_perch(home.path(), perch);
  auto env = testing::home_env(home.path());
  if (c.session) env["CORVEL_SESSION_ID"] = *c.session;
  const auto outcome = testing::run_in_process(c.args, env, c.input);
  // The command's error output goes along as the message, so a wrong status shows its cause.
  runner::expect_eq(outcome.status, c.status, outcome.err);
  for (const auto& token : c.required) testing::expect_contains(outcome.err, token);
  for (const auto& token : c.forbidden) testing::expect_lacks(outcome.err, token);
  // Only cases without perches can be checked this way, as add_perch itself creates .kry. A status
  // of 2 therefore also means that the input was refused before the data directory was made.
  if (c.status == 2 && c.perches.empty()) {
    runner::expect_eq(fs::exists(home.path() / ".kry"), false,
                      "nothing may be written on bad input");
  }
}

RUNNER_TEST(each_command_line_ends_as_expected) {
  for (const auto& c : cases()) check(c);
}

RUNNER_TEST(bad_command_lines_show_the_usage) {
  for (const auto& c : usage_cases()) check(c);
}

// The case list_empty finds the notice on standard error; this one makes sure that standard output
// stays empty, so a reader of the list does not take the notice for an entry.
RUNNER_TEST(list_prints_its_notice_only_on_standard_error) {
  base::TempDir home;
  const auto outcome = testing::run_in_process({"list"}, testing::home_env(home.path()));
  runner::expect_eq(outcome.out, "");
}

RUNNER_TEST(without_any_home_nothing_is_written) {
  // Setup and list succeed in cases() with a usable home, so the status 2 expected here comes from
  // the missing data directory and not from the arguments.
  const std::vector<std::vector<std::string>> lines = {
      {"setup", "a"}, {"list"}, {"poll", "a", "--setup", "--once"}};
  for (const auto& args : lines) {
    auto note = runner::note(command_line(args));
    const auto outcome = testing::run_in_process(args, {{"HOME", ""}});
    runner::expect_eq(outcome.status, 2);
    testing::expect_contains(outcome.err, "cannot find the data directory");
  }
}

// Asking for help is a success and prints to standard output, unlike the usage shown for a bad
// line, which goes to standard error with status 2.
RUNNER_TEST(help_describes_every_command) {
  // The last form puts -h after a command and must still describe all the commands, not send
  // alone.
  const std::vector<std::vector<std::string>> lines = {{"--help"}, {"help"}, {"send", "-h"}};
  for (const auto& args : lines) {
    auto note = runner::note(command_line(args));
    // No variables are passed, so help may not depend on a home being given.
    const auto outcome = testing::run_in_process(args, {});
    runner::expect_eq(outcome.status, 0);
    for (const char* command :
         {"setup", "list", "stop", "deliver", "send", "reply", "poll", "session-resume",
          "cleanup-session", "reboot", "live commune", "live psyche-download", "live signoff"}) {
      testing::expect_contains(outcome.out, command);
    }
  }
}

}  // namespace
}  // namespace commands
