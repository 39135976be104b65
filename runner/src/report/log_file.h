// The --logfile file: one line per finished test, or per listed entry.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "runner/report.h"
#include "runner/runner.h"

namespace runner {

// The result text of a log line: "ok", "failed: MESSAGE", "ignored", … by the outcome.
std::string log_result_text(const CompletedTest& test);

class LogFile {
 public:
  // Creates (truncates) the file; throws OutputError when that fails. `show_times`: results
  // carry the tests' times (the run's time options are on).
  static std::unique_ptr<LogFile> create(const std::string& path, bool show_times = false);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // "ok NAME", "failed NAME", … with " <0.042s>" when times are shown and the test has one.
  void write_result(const CompletedTest& test);
  // "test NAME" or "benchmark NAME".
  void write_listed(std::string_view kind, std::string_view name);

 private:
  LogFile(std::FILE* file, bool show_times) : file_(file), show_times_(show_times) {}
  void write(std::string_view bytes);
  std::FILE* file_;
  bool show_times_;
};

}  // namespace runner
