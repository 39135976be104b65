// The built executable at its boundaries: bytes on the standard streams pass unchanged, and
// paths, arguments and environment values outside ASCII arrive intact (on Windows they have to
// be read as UTF-16 rather than in the ANSI code page).
#include <runner/show_value.h>
#include <runner/test.h>

#include <filesystem>

#include "base/temp_dir.h"
#include "base/utf8_path.h"
#include "files.h"
#include "perch_record.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/text_checks.h"

namespace text_boundary {
namespace {

using namespace corvel;
namespace fs = std::filesystem;
using testing::run_corvel;
using namespace std::string_literals;

// A home whose path is outside ASCII, where corvel runs as a child process.
struct Home {
  testing::ChildResult corvel(const std::vector<std::string>& args, const std::string& input = "") {
    return run_corvel(args, env, input);
  }

  fs::path perch_dir(const std::string& id) const { return home / ".kry" / "corvelery" / id; }

  base::TempDir temp;
  // Letters from three scripts and a space, none of them in every ANSI code page.
  fs::path home = temp.path() / base::path_from_utf8("h\xc3\xb6me \xce\xa9 \xe6\x97\xa5");
  testing::EnvChanges env = testing::child_env(home);
};

RUNNER_TEST_F(Home, bodies_pass_byte_for_byte_through_a_home_outside_ascii) {
  struct Case {
    std::string body;
    std::string printed;  // what poll prints after the sender line
  };
  const Case cases[] = {
      {"crlf\r\nlines\r\n", "crlf\r\nlines\r\n"},
      {"nul\0and\x1a after\n"s, "nul\0and\x1a after\n"s},
      {"ends with cr\r", "ends with cr\r\n"},
      {"\xc3\xbcnic\xc3\xb6"
       "de \xf0\x9f\x90\xa6\n",
       "\xc3\xbcnic\xc3\xb6"
       "de \xf0\x9f\x90\xa6\n"},
  };
  fs::create_directories(home);
  const auto setup = corvel({"setup", "bird"});
  runner::check_eq(setup.exit_code, 0, setup.err);
  runner::expect_eq(setup.err, "READY:bird\n");  // no "\r\n" on standard error either
  RUNNER_EXPECT(fs::is_regular_file(perch_dir("bird") / "ready"));
  for (const auto& c : cases) {
    auto note = runner::note("body ", runner::show_value(c.body));
    const auto sent = corvel({"send", "bird", "x"}, c.body);
    runner::expect_eq(sent.exit_code, 0, sent.err);
    runner::expect_eq(sent.err, "SENT:bird\n");
    const auto poll = corvel({"poll", "bird", "--once"});
    runner::expect_eq(poll.exit_code, 0, poll.err);
    runner::expect_eq(poll.out, "__REPLY_TO__:x\n" + c.printed);
  }
}

RUNNER_TEST_F(Home, arguments_and_environment_arrive_as_utf8) {
  const std::string session =
      "s\xc3\xa9"
      "ance-\xce\xa9";
  env["CORVEL_SESSION_ID"] = session;
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  const auto record = record_from_json(read_file(perch_dir("bird") / "info.json", 4096).value());
  RUNNER_CHECK(record.has_value());
  runner::expect_eq(record->session_id, session);
  runner::expect_eq(corvel({"list"}).out,
                    "bird state=listener unread=0 poll=none session=" + session + "\n");
  // An identity outside ASCII is refused, and the message shows the very bytes it was given.
  const auto refused = corvel({"setup", "b\xc3\xafrd"});
  runner::expect_eq(refused.exit_code, 2);
  testing::expect_contains(refused.err, "'b\\xc3\\xafrd'");
}

RUNNER_TEST_F(Home, setup_records_the_calling_process) {
  runner::check_eq(corvel({"setup", "bird"}).exit_code, 0);
  const auto record = record_from_json(read_file(perch_dir("bird") / "info.json", 4096).value());
  RUNNER_CHECK(record.has_value());
  runner::expect_eq(record->pid, current_pid());
}

}  // namespace
}  // namespace text_boundary
