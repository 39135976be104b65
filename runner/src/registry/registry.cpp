// The registry of RUNNER_TEST, RUNNER_TEST_TABLE and register_test.
#include <algorithm>
#include <deque>
#include <mutex>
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

TestRegistration::TestRegistration(const char* name, void (*body)(), const TestOptions& options,
                                   SourceLocation where) {
  add_test(name, body, options, where, std::string_view(name).size());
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
