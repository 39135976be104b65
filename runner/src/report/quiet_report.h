// A base for machine-readable reports: the calls such a report may let pass, the listing's and
// the progress notices, do nothing here. What makes a report (the run's start, each result and
// the verdict) is left to it.
#pragma once

#include <cstddef>
#include <string_view>

#include "runner/report.h"

namespace runner {

class QuietReport : public Report {
 public:
  void discovery_start() override {}
  void discovered(const TestEntry&, std::string_view) override {}
  void discovery_finish(std::size_t, std::size_t, std::size_t) override {}
  void test_start(const TestEntry&) override {}
  void slow_test(const TestEntry&) override {}
};

}  // namespace runner
