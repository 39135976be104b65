#include "report/junit_document.h"

#include <chrono>
#include <optional>

#include "report/text_pieces.h"
#include "runner/report.h"
#include "util/number_format.h"
#include "util/text.h"

namespace runner {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// XML 1.0 forbids most control characters and U+FFFE/U+FFFF even as character references; a
// document holding one is rejected as a whole. They become U+FFFD, like ill-formed UTF-8.
std::string xml_text(std::string_view bytes) {
  std::string text = lossy_utf8(bytes);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      out += REPLACEMENT;
    } else if (byte == 0xEF && text.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < text.size() &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      out += REPLACEMENT;
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view c_text(const char* text) {
  return text ? text : "";
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

std::string case_start(const std::string& classname, const std::string& name,
                       const std::string& time) {
  return "<testcase classname=\"" + xml_attribute_escape(classname) + "\" name=\"" +
         xml_attribute_escape(name) + "\" time=\"" + time + "\"";
}

// Captured output as CDATA sections (see to_cdata), written piece by piece as it is read: each
// piece is cut where neither a UTF-8 sequence nor "]]>" nor "<?" spans the cut.
class CdataWriter {
 public:
  explicit CdataWriter(const TextSink& sink) : sink_(sink) { sink_("<![CDATA["); }
  void add(std::string_view piece) {
    const std::string text = xml_text(piece);
    std::string out;
    out.reserve(text.size() + 64);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::string_view rest = std::string_view(text).substr(i);
      if (rest.starts_with("]]>")) {
        // "]]" ends a section and ">" starts the next: neither may hold all three.
        content(out, "]]");
        end_section(out);
        content(out, ">");
        i += 2;
      } else if (rest.starts_with("<?")) {
        content(out, "<");
        end_section(out);
        content(out, "?");
        i += 1;
      } else if (rest.front() == '\n' || rest.front() == '\r') {
        // A reader turns a raw carriage return into a line feed; as a reference it survives.
        end_section(out);
        out += rest.front() == '\n' ? "&#xA;" : "&#xD;";
      } else {
        content(out, rest.substr(0, 1));
      }
    }
    sink_(out);
  }
  // The last section always stands, so that the body ends as CDATA.
  void finish() { sink_(open_ ? "]]>" : "<![CDATA[]]>"); }

 private:
  // The first section always stands; one in between only when it holds something.
  void content(std::string& out, std::string_view bytes) {
    if (!open_) out += "<![CDATA[";
    open_ = true;
    out += bytes;
  }
  void end_section(std::string& out) {
    if (open_) out += "]]>";
    open_ = false;
  }
  const TextSink& sink_;
  bool open_ = true;
};

void system_out(std::string_view captured, const TextSink& sink) {
  sink("<system-out>");
  CdataWriter cdata(sink);
  for_each_piece(captured, [&](std::string_view piece) { cdata.add(piece); });
  cdata.finish();
  sink("</system-out>");
}

void failed_case(const std::string& start, const std::string& failure, const std::string& captured,
                 const TextSink& sink) {
  sink(start + ">" + failure);
  if (!captured.empty()) system_out(captured, sink);
  sink("</testcase>");
}

// The line at `at` without its line end; `at` moves past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(at, end - at);
  at = end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string first_line(std::string_view text) {
  std::size_t at = 0;
  return std::string(next_line(text, at));
}

// The summary of the first failure report in `captured` (see failure_summary), if there is one.
std::optional<std::string> reported_failure(std::string_view captured) {
  for (std::size_t at = 0; at < captured.size();) {
    std::string_view line = next_line(captured, at);
    if (!line.starts_with("thread '") || line.find(") panicked at ") == std::string_view::npos ||
        !line.ends_with(':'))
      continue;
    std::string_view message = at < captured.size() ? next_line(captured, at) : "";
    if (!trimmed(message).empty()) return std::string(message);
    line.remove_suffix(1);
    return std::string(line);
  }
  return std::nullopt;
}

// A report file's <failure> or <error> element: the summary as its message, and the runner's
// message as its text when that has more to say than the summary.
std::string described(std::string_view element, std::string_view type,
                      const CompletedTest& result) {
  std::string summary = failure_summary(result);
  std::string text = "<" + std::string(element) + " message=\"" + xml_attribute_escape(summary) +
                     "\" type=\"" + std::string(type) + "\"";
  const std::string& message = result.outcome.message;
  if (message.empty() || trimmed(message) == summary) return text + "/>";
  return text + ">" + xml_attribute_escape(message) + "</" + std::string(element) + ">";
}

void skipped_case(const std::string& start, const CompletedTest& result, bool show_output,
                  const TextSink& sink) {
  const char* reason = result.entry.ignore_message;
  sink(
      start + "><skipped message=\"" +
      xml_attribute_escape(reason != nullptr && *reason != '\0' ? reason : IGNORED_WITHOUT_REASON) +
      "\"/>");
  if (show_output && !result.captured.empty()) system_out(result.captured, sink);
  sink("</testcase>");
}

}  // namespace

std::string xml_attribute_escape(std::string_view text) {
  std::string out;
  for (char c : xml_text(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      // A reader turns these, written raw, into spaces (and a carriage return first into a line
      // feed); as references they survive.
      case '\r':
        out += "&#xD;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string to_cdata(std::string_view captured) {
  std::string out;
  TextSink sink = [&](std::string_view bytes) { out += bytes; };
  CdataWriter cdata(sink);
  cdata.add(captured);
  cdata.finish();
  return out;
}

// The position of the last "::" outside template arguments (a typed test's
// "ring::keeps<std::string>" is class ring, name keeps<std::string>), or npos.
std::size_t last_scope_separator(std::string_view name) {
  std::size_t found = std::string_view::npos;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<') {
      ++depth;
    } else if (name[i] == '>' && depth > 0) {
      --depth;
    } else if (depth == 0 && name[i] == ':' && name[i + 1] == ':') {
      found = i;
      ++i;
    }
  }
  return found;
}

std::pair<std::string, std::string> class_and_name(const TestEntry& entry) {
  std::string_view name = c_text(entry.name);
  switch (entry.test_kind) {
    case TestKind::integration:
      return {"integration", std::string(name)};
    case TestKind::unit: {
      std::size_t last = last_scope_separator(name);
      if (last == std::string_view::npos) return {UNIT_ROOT_CLASSNAME, std::string(name)};
      return {std::string(name.substr(0, last)), std::string(name.substr(last + 2))};
    }
    case TestKind::doctest: {
      std::size_t split = name.find(" - ");
      if (split == std::string_view::npos || name.find(" - ", split + 3) != std::string_view::npos)
        return {"doctest", std::string(name)};
      return {trimmed(name.substr(0, split)), trimmed(name.substr(split + 3))};
    }
    case TestKind::unknown:
      break;
  }
  return {"unknown", std::string(name)};
}

std::string failure_summary(const CompletedTest& result) {
  const TestOutcome& outcome = result.outcome;
  if (!trimmed(outcome.message).empty()) return first_line(trimmed(outcome.message));
  if (outcome.kind == OutcomeKind::TimeLimitExceeded) {
    return "time limit exceeded: the test took " +
           shortest_seconds(result.exec_time.value_or(std::chrono::nanoseconds{0})) + " s";
  }
  return reported_failure(result.captured).value_or(FAILED_WITHOUT_REPORT);
}

void write_junit_testcase(const CompletedTest& result, bool show_output, ReportDetail detail,
                          const TextSink& sink) {
  auto [classname, name] = class_and_name(result.entry);
  std::chrono::nanoseconds time{0};
  if (detail != ReportDetail::console) time = result.exec_time.value_or(time);
  std::string start = case_start(classname, name, shortest_seconds(time));
  const bool file = detail == ReportDetail::file;
  switch (result.outcome.kind) {
    case OutcomeKind::Ok:
      if (!result.captured.empty() && show_output) {
        sink(start + ">");
        system_out(result.captured, sink);
        sink("</testcase>");
      } else {
        sink(start + "/>");
      }
      return;
    case OutcomeKind::Failed:
      return failed_case(
          start, file ? described("failure", "assert", result) : "<failure type=\"assert\"/>",
          result.captured, sink);
    case OutcomeKind::FailedWithMessage:
      return failed_case(start,
                         file ? described("failure", "assert", result)
                              : "<failure message=\"" +
                                    xml_attribute_escape(result.outcome.message) +
                                    "\" type=\"assert\"/>",
                         result.captured, sink);
    case OutcomeKind::Crashed:
      return failed_case(start,
                         file ? described("error", "crash", result)
                              : "<error message=\"" + xml_attribute_escape(result.outcome.message) +
                                    "\" type=\"crash\"/>",
                         result.captured, sink);
    case OutcomeKind::TimeLimitExceeded:
      if (file)
        return failed_case(start, described("failure", "timeout", result), result.captured, sink);
      return sink(start + "><failure type=\"timeout\"/></testcase>");
    case OutcomeKind::Ignored:
      if (file) skipped_case(start, result, show_output, sink);
      return;
    case OutcomeKind::Benchmarked:
      // The samples add up in nanoseconds; the attribute, like every duration here, is seconds.
      return sink(case_start("benchmark::" + classname, name,
                             shortest_decimal(result.outcome.bench.total_ns / 1e9)) +
                  " />");
  }
}

std::string junit_testcase(const CompletedTest& result, bool show_output, ReportDetail detail) {
  std::string out;
  write_junit_testcase(result, show_output, detail, [&](std::string_view bytes) { out += bytes; });
  return out;
}

std::string junit_not_run_testcase(const TestEntry& entry) {
  auto [classname, name] = class_and_name(entry);
  return case_start(classname, name, "0") + "><skipped message=\"" +
         xml_attribute_escape(NOT_RUN_MESSAGE) + "\"/></testcase>";
}

std::string junit_suite_start(std::size_t errors, const RunState& state, ReportDetail detail) {
  std::string start = "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"" +
                      std::to_string(errors) + "\" failures=\"" +
                      std::to_string(state.failed - errors) + "\" tests=\"" +
                      std::to_string(state.total) + "\" skipped=\"" +
                      std::to_string(state.ignored + state.not_run.size()) + "\"";
  // The schema allows the suite's time three decimals at most.
  if (detail == ReportDetail::file) {
    start += " time=\"" +
             fixed_decimal_seconds(state.exec_time.value_or(std::chrono::nanoseconds{0}), 3) + "\"";
  }
  return start + " >";
}

std::string junit_suite_end(const RunState& state) {
  std::string end;
  for (const TestEntry& entry : state.not_run) end += junit_not_run_testcase(entry);
  return end + "<system-out/><system-err/></testsuite></testsuites>\n";
}

std::string junit_document_body(const std::vector<CompletedTest>& results, const RunState& state,
                                bool show_output, ReportDetail detail) {
  // A crash is an error, not a failed check; the run state counts both as failed.
  std::size_t errors = 0;
  for (const CompletedTest& result : results) errors += result.outcome.kind == OutcomeKind::Crashed;
  std::string body = junit_suite_start(errors, state, detail);
  for (const CompletedTest& result : results) body += junit_testcase(result, show_output, detail);
  return body + junit_suite_end(state);
}

}  // namespace runner
