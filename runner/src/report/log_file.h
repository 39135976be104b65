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
  // Creates (truncates) the file; throws OutputError when that fails.
  static std::unique_ptr<LogFile> create(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // "ok NAME", "failed NAME", … with " <0.042s>" when the test was timed.
  void write_result(const CompletedTest& test);
  // "test NAME" or "benchmark NAME".
  void write_listed(std::string_view kind, std::string_view name);

 private:
  explicit LogFile(std::FILE* file) : file_(file) {}
  void write(std::string_view bytes);
  std::FILE* file_;
};

}  // namespace runner
