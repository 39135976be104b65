// Reading back what a child of the isolated mode printed: its JSON event lines (one event per
// line, as report/json_events.h writes them), apart from everything else on its output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runner {

// The result event of one test, as far as the isolated mode needs it.
struct ChildResult {
  std::string event;                   // "ok", "failed" or "ignored"
  std::string captured;                // the "stdout" member: what the test printed
  std::optional<std::string> message;  // "message": the runner's words on a failure
  std::optional<std::string> reason;   // "reason": "time limit exceeded"
  std::optional<double> exec_time;     // "exec_time", in seconds
};

// Splits a child's standard output, fed as it arrives, into the runner's event lines and the
// rest: output the child wrote past the capture (C stdio, helper threads, the terminate
// hook). Text ahead of an event on the event's own line is part of the rest.
class ChildEventReader {
 public:
  // The result event looked for is that of the test named `test_name`.
  explicit ChildEventReader(std::string_view test_name);

  // Takes the next bytes; returns the text of the lines they complete that is not event text.
  std::string feed(std::string_view bytes);
  // The end of the output: returns what is left of the rest.
  std::string finish();
  // The test's result event, once its line has been read.
  const std::optional<ChildResult>& result() const { return result_; }

 private:
  std::string take_line(std::string_view line);

  std::string test_name_;
  std::string partial_;  // the start of a line whose end has not arrived
  std::optional<ChildResult> result_;
};

}  // namespace runner
