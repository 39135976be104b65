// The registry of RUNNER_TEST, RUNNER_TEST_TABLE and register_test.
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "runner/test.h"

namespace runner {
namespace {

class FunctionBody final : public TestBody {
 public:
  explicit FunctionBody(std::function<void()> function) : function_(std::move(function)) {}
  void run() const override { function_(); }

 private:
  std::function<void()> function_;
};

// One registered test: the entry and everything it points to. Never moved, so the pointers
// stay valid.
struct Registered {
  Registered(std::string test_name, std::function<void()> function, const TestOptions& options)
      : name(std::move(test_name)),
        ignore_message(options.ignore != nullptr ? options.ignore : ""),
        failure_text(options.should_fail_with != nullptr ? options.should_fail_with : ""),
        body(std::move(function)) {}
  Registered(const Registered&) = delete;
  Registered& operator=(const Registered&) = delete;

  std::string name;
  std::string ignore_message;
  std::string failure_text;
  FunctionBody body;
  TestEntry entry;
};

struct Registry {
  std::mutex mutex;
  std::deque<Registered> tests;  // a deque never moves its elements when it grows
};

// Made on first use, so registrations during static initialization find it whatever the order
// of the translation units; never destroyed, since a test thread the run abandoned may still
// be in a body when the process exits.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

void fill_entry(Registered& test, const TestOptions& options, SourceLocation where,
                std::size_t name_width) {
  TestEntry& entry = test.entry;
  entry.name = test.name.c_str();
  entry.ignore = options.ignore != nullptr;
  entry.ignore_message = test.ignore_message.empty() ? nullptr : test.ignore_message.c_str();
  entry.source_path = where.file_name();
  entry.start_line = entry.end_line = static_cast<unsigned>(where.line());
  entry.start_col = static_cast<unsigned>(where.column());
  entry.end_col = entry.start_col + static_cast<unsigned>(name_width);
  if (options.should_fail_with != nullptr) {
    entry.expected_failure = {ExpectedFailureKind::with_message, test.failure_text.c_str()};
  } else if (options.should_fail) {
    entry.expected_failure = {ExpectedFailureKind::any, nullptr};
  }
  entry.test_kind = options.kind;
  entry.body = &test.body;
  entry.should_crash = options.should_crash;
  entry.timeout_ms = options.timeout.milliseconds;
}

// Removes every `marker` from `text`.
void erase_all(std::string& text, std::string_view marker) {
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
    text.erase(at, marker.size());
  }
}

// Replaces every `from` in `text` with `to`.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

namespace detail {

void add_test(std::string name, std::function<void()> body, const TestOptions& options,
              SourceLocation where, std::size_t name_width) {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  Registered& test = all.tests.emplace_back(std::move(name), std::move(body), options);
  fill_entry(test, options, where, name_width);
}

TestRegistration::TestRegistration(const char* (*scope)(), const char* name, void (*body)(),
                                   const TestOptions& options, SourceLocation where) {
  add_test(scoped_name(scope, name), body, options, where, std::string_view(name).size());
}

std::string test_scope(const char* signature) {
  // The signature reads "<return type> <scope>runner_scope_<name>(...)", the scope in the
  // compiler's words, unnamed namespaces spelled in one of three ways.
  std::string text(signature);
  text.erase(std::min(text.find("runner_scope_"), text.size()));
  for (std::string_view unnamed :
       {"{anonymous}::", "(anonymous namespace)::", "`anonymous-namespace'::"}) {
    erase_all(text, unnamed);
  }
  // The return type ends at the last space, or at the * that some compilers write against the
  // name ("const char *geometry::").
  std::size_t end_of_type = text.find_last_of(" *&");
  return end_of_type == std::string::npos ? text : text.substr(end_of_type + 1);
}

void run_fixture_phases(void* test, void (*set_up)(void*), void (*body)(void*),
                        void (*tear_down)(void*), SourceLocation where) {
  set_up(test);
  try {
    body(test);
  } catch (...) {
    // The body's own ending stays the test's; a failure of tear_down is reported beside it.
    try {
      tear_down(test);
    } catch (const TestSkipped&) {
    } catch (...) {
      helper_thread_threw(where);
    }
    throw;
  }
  tear_down(test);
}

std::string type_display_name(const std::type_info& type) {
  std::string name = type_name(type);
  replace_all(name, "std::__cxx11::", "std::");
  replace_all(name, "std::basic_string<char, std::char_traits<char>, std::allocator<char> >",
              "std::string");
  replace_all(name, "std::basic_string_view<char, std::char_traits<char> >", "std::string_view");
  return name;
}

}  // namespace detail

void register_test(std::string name, std::function<void()> body, TestOptions options,
                   SourceLocation where) {
  std::size_t width = name.size();
  detail::add_test(std::move(name), std::move(body), options, where, width);
}

std::vector<const TestEntry*> registered_tests() {
  Registry& all = registry();
  std::vector<const TestEntry*> entries;
  {
    std::lock_guard lock(all.mutex);
    for (const Registered& test : all.tests) entries.push_back(&test.entry);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const TestEntry* a, const TestEntry* b) {
    return std::string_view(a->name) < std::string_view(b->name);
  });
  return entries;
}

int run_registered(int argc, char** argv) {
  return runner_main(utf8_arguments(argc, argv), registered_tests());
}

}  // namespace runner
