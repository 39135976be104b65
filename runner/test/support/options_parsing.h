// What the tests of the option parser share: parsing words with a given environment, the
// options of an accepted command line, a process setting for the life of a scope, and texts
// that show every field of the options.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/options.h"
#include "engine/runner_options.h"

namespace runner::options_testing {

using Words = std::vector<std::string>;
using Env = std::map<std::string, std::string>;

inline EnvLookup lookup_in(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

inline ParseResult parse(const Words& words, const Env& env = {}) {
  Words args{"prog"};
  args.insert(args.end(), words.begin(), words.end());
  return parse_options(args, lookup_in(env));
}

// The options of an accepted command line, or nullptr.
inline const RunnerOptions* accepted(const ParseResult& result) {
  const auto* parsed = std::get_if<ParsedOptions>(&result);
  return parsed ? &parsed->options : nullptr;
}

// Sets a variable of the process's own environment for the life of the guard.
class ProcessSetting {
 public:
  ProcessSetting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    put(value);
  }
  ~ProcessSetting() { put(old_ ? old_->c_str() : nullptr); }
  ProcessSetting(const ProcessSetting&) = delete;
  ProcessSetting& operator=(const ProcessSetting&) = delete;

 private:
  void put(const char* value) {
#ifdef _WIN32
    _putenv_s(name_, value ? value : "");
#else
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
#endif
  }
  const char* name_;
  std::optional<std::string> old_;
};

inline std::string joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

inline std::string describe(const std::optional<TimeOptions>& time) {
  if (!time) return "none";
  std::ostringstream out;
  out << "excess=" << time->error_on_excess;
  for (const TimeThreshold& t : {time->unit, time->integration, time->doctest}) {
    out << " " << t.warn.count() << "/" << t.critical.count();
  }
  return out.str();
}

inline std::string describe(const std::optional<ThreadsSetting>& setting) {
  if (!setting) return "<none>";
  return "`" + setting->text + "` " + (setting->count ? std::to_string(*setting->count) : "bad");
}

// Every field, so that a mismatch shows which one differs.
inline std::string describe(const RunnerOptions& o) {
  std::ostringstream out;
  out << "list=" << o.list << "\nfilters=[" << joined(o.filters) << "]\nexact=" << o.filter_exact
      << "\nskip=[" << joined(o.skip) << "]\nignored=" << static_cast<int>(o.ignored_mode)
      << "\nexclude_should_panic=" << o.exclude_should_panic << "\nrun_tests=" << o.run_tests
      << "\nrun_benchmarks=" << o.run_benchmarks << "\nlogfile=" << o.logfile.value_or("<none>")
      << "\nno_capture=" << o.no_capture << "\ncolor=" << static_cast<int>(o.color)
      << "\nformat=" << static_cast<int>(o.format) << "\nshuffle=" << o.shuffle
      << "\nseed=" << (o.shuffle_seed ? std::to_string(*o.shuffle_seed) : "<none>")
      << "\nthreads=" << (o.test_threads ? std::to_string(*o.test_threads) : "<none>")
      << "\nthreads_setting=" << describe(o.threads_setting)
      << "\nmin_stack=" << (o.min_stack ? std::to_string(*o.min_stack) : "<none>")
      << "\ntime=" << describe(o.time_options) << "\nshow_output=" << o.show_output
      << "\nfail_fast=" << o.fail_fast << "\nforce_run_in_process=" << o.force_run_in_process;
  return out.str();
}

inline const Env UNSTABLE{{"TESTRUN_UNSTABLE", "1"}};

inline std::string unstable_only(const std::string& name, const std::string& what) {
  return "The \"" + name + "\" " + what +
         " is only accepted by unstable builds of the runner (TESTRUN_UNSTABLE set) with -Z "
         "unstable-options";
}

}  // namespace runner::options_testing
