#include "report/junit_document.h"

#include <chrono>
#include <optional>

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

std::string system_out(const std::string& captured) {
  return "<system-out>" + to_cdata(captured) + "</system-out>";
}

std::string failed_case(const std::string& start, const std::string& failure,
                        const std::string& captured) {
  return start + ">" + failure + (captured.empty() ? "" : system_out(captured)) + "</testcase>";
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

std::string skipped_case(const std::string& start, const CompletedTest& result, bool show_output) {
  const char* reason = result.entry.ignore_message;
  return start + "><skipped message=\"" +
         xml_attribute_escape(reason != nullptr && *reason != '\0' ? reason
                                                                   : IGNORED_WITHOUT_REASON) +
         "\"/>" + (show_output && !result.captured.empty() ? system_out(result.captured) : "") +
         "</testcase>";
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
  const std::string text = xml_text(captured);
  // The text cut into sections: "]]>" and "<?" are split across two sections (neither may stand
  // in one), a line feed or a carriage return ends one section and becomes the separator
  // "&#xA;" or "&#xD;".
  std::vector<std::string> sections(1);
  std::vector<std::string_view> separators;
  const auto cut = [&](std::string_view end, std::string_view separator, std::string_view start) {
    sections.back() += end;
    separators.push_back(separator);
    sections.emplace_back(start);
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.starts_with("]]>")) {
      cut("]]", "", ">");
      i += 3;
    } else if (rest.starts_with("<?")) {
      cut("<", "", "?");
      i += 2;
    } else if (rest.front() == '\n') {
      cut("", "&#xA;", "");
      i += 1;
    } else if (rest.front() == '\r') {
      // A reader turns a raw carriage return into a line feed; as a reference it survives.
      cut("", "&#xD;", "");
      i += 1;
    } else {
      sections.back() += rest.front();
      i += 1;
    }
  }
  // The first and the last section always stand, so that the body starts and ends as CDATA;
  // an empty one in between is left out.
  std::string out;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    if (k == 0 || k + 1 == sections.size() || !sections[k].empty()) {
      out += "<![CDATA[" + sections[k] + "]]>";
    }
    if (k < separators.size()) out += separators[k];
  }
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

std::string junit_testcase(const CompletedTest& result, bool show_output, ReportDetail detail) {
  auto [classname, name] = class_and_name(result.entry);
  std::chrono::nanoseconds time{0};
  if (detail != ReportDetail::console) time = result.exec_time.value_or(time);
  std::string start = case_start(classname, name, shortest_seconds(time));
  const bool file = detail == ReportDetail::file;
  switch (result.outcome.kind) {
    case OutcomeKind::Ok:
      if (!result.captured.empty() && show_output)
        return start + ">" + system_out(result.captured) + "</testcase>";
      return start + "/>";
    case OutcomeKind::Failed:
      return failed_case(
          start, file ? described("failure", "assert", result) : "<failure type=\"assert\"/>",
          result.captured);
    case OutcomeKind::FailedWithMessage:
      return failed_case(start,
                         file ? described("failure", "assert", result)
                              : "<failure message=\"" +
                                    xml_attribute_escape(result.outcome.message) +
                                    "\" type=\"assert\"/>",
                         result.captured);
    case OutcomeKind::Crashed:
      return failed_case(start,
                         file ? described("error", "crash", result)
                              : "<error message=\"" + xml_attribute_escape(result.outcome.message) +
                                    "\" type=\"crash\"/>",
                         result.captured);
    case OutcomeKind::TimeLimitExceeded:
      if (file) return failed_case(start, described("failure", "timeout", result), result.captured);
      return start + "><failure type=\"timeout\"/></testcase>";
    case OutcomeKind::Ignored:
      return file ? skipped_case(start, result, show_output) : "";
    case OutcomeKind::Benchmarked:
      // The samples add up in nanoseconds; the attribute, like every duration here, is seconds.
      return case_start("benchmark::" + classname, name,
                        shortest_decimal(result.outcome.bench.total_ns / 1e9)) +
             " />";
  }
  return "";
}

std::string junit_not_run_testcase(const TestEntry& entry) {
  auto [classname, name] = class_and_name(entry);
  return case_start(classname, name, "0") + "><skipped message=\"" +
         xml_attribute_escape(NOT_RUN_MESSAGE) + "\"/></testcase>";
}

std::string junit_document_body(const std::vector<CompletedTest>& results, const RunState& state,
                                bool show_output, ReportDetail detail) {
  // A crash is an error, not a failed check; the run state counts both as failed.
  std::size_t errors = 0;
  for (const CompletedTest& result : results) errors += result.outcome.kind == OutcomeKind::Crashed;
  std::string body = "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"" +
                     std::to_string(errors) + "\" failures=\"" +
                     std::to_string(state.failed - errors) + "\" tests=\"" +
                     std::to_string(state.total) + "\" skipped=\"" +
                     std::to_string(state.ignored + state.not_run.size()) + "\"";
  // The schema allows the suite's time three decimals at most.
  if (detail == ReportDetail::file) {
    body += " time=\"" +
            fixed_decimal_seconds(state.exec_time.value_or(std::chrono::nanoseconds{0}), 3) + "\"";
  }
  body += " >";
  for (const CompletedTest& result : results) body += junit_testcase(result, show_output, detail);
  for (const TestEntry& entry : state.not_run) body += junit_not_run_testcase(entry);
  return body + "<system-out/><system-err/></testsuite></testsuites>\n";
}

}  // namespace runner
