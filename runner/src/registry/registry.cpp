// The registry of RUNNER_TEST, RUNNER_TEST_TABLE and register_test.
#include <algorithm>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/runner.h"
#include "runner/show_value.h"
#include "runner/test.h"

namespace runner {
namespace {

class FunctionBody final : public TestBody {
 public:
  FunctionBody(detail::BodyCall call, SourceLocation where) : call_(call), where_(where) {}
  void run() const override { call_.run(call_.context, where_); }

 private:
  detail::BodyCall call_;
  SourceLocation where_;
};

// One registered test: the entry and everything it points to. Never moved, so the pointers
// stay valid.
struct Registered {
  Registered(std::string test_name, detail::BodyCall call, const TestOptions& options,
             SourceLocation where)
      : name(std::move(test_name)),
        ignore_message(options.ignore != nullptr ? options.ignore : ""),
        failure_text(options.should_fail_with != nullptr ? options.should_fail_with : ""),
        body(call, where) {}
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

// The enclosing namespaces of a test, as "outer::inner::" ("" at global scope; unnamed
// namespaces left out), read from the signature of a function the macro defines beside it.
// Called under the registry's lock.
const std::string& test_scope(const char* signature) {
  // The signature reads "<return type> <scope>runner_scope_<name>(...)", the scope in the
  // compiler's words, unnamed namespaces spelled in one of three ways.
  std::string_view before_name(signature);
  before_name = before_name.substr(0, before_name.find("runner_scope_"));
  // The tests of a file follow one another in one scope: the last scope read serves again.
  static auto* last_read = new std::string;
  static auto* last_scope = new std::string;
  if (!last_read->empty() && before_name == *last_read) return *last_scope;
  std::string text(before_name);
  *last_read = text;
  for (std::string_view unnamed :
       {"{anonymous}::", "(anonymous namespace)::", "`anonymous-namespace'::"}) {
    erase_all(text, unnamed);
  }
  // The return type ends at the last space, or at the * that some compilers write against the
  // name ("const char *geometry::").
  std::size_t end_of_type = text.find_last_of(" *&");
  *last_scope = end_of_type == std::string::npos ? text : text.substr(end_of_type + 1);
  return *last_scope;
}

// The name of a type in a typed test's name: as written in source, std::string and
// std::string_view by those names. Read from the name of TypeTag<type>, which keeps const and
// references, when that name can be read.
std::string type_display_name(const detail::TypedCase& typed) {
  std::string name = detail::type_name(*typed.tag);
  constexpr std::string_view wrapper = "runner::detail::TypeTag<";
  if (name.starts_with(wrapper) && name.ends_with('>')) {
    name = name.substr(wrapper.size(), name.size() - wrapper.size() - 1);
    if (name.ends_with(' ')) name.pop_back();
  } else {
    name = detail::type_name(*typed.type);
  }
  replace_all(name, "std::__cxx11::", "std::");
  replace_all(name, "std::basic_string<char, std::char_traits<char>, std::allocator<char> >",
              "std::string");
  replace_all(name, "std::basic_string_view<char, std::char_traits<char> >", "std::string_view");
  return name;
}

// What follows a test's name: "::" and a row's name.
std::string suffix_text(const detail::NameSuffix& suffix) {
  using Kind = detail::NameSuffix::Kind;
  switch (suffix.kind) {
    case Kind::none:
      break;
    case Kind::row_text:
      return "::" + std::string(suffix.text.data(), suffix.text.size());
    case Kind::row_streamed: {
      std::ostringstream out;
      suffix.streamed.write(out, suffix.streamed.object);
      return "::" + out.str();
    }
    case Kind::row_index:
      return "::" + std::to_string(suffix.index);
  }
  return "";
}

// A RUNNER_TEST's body: the context is the function itself.
void run_plain_function(const void* function, SourceLocation) {
  reinterpret_cast<void (*)()>(const_cast<void*>(function))();
}

// Registers a test named by its scope, `name` and `suffix`.
void add_named(const char* (*scope)(), detail::TextRef name, std::string suffix,
               detail::BodyCall body, const TestOptions& options, SourceLocation where,
               std::size_t name_width) {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  std::string full_name = scope != nullptr ? test_scope(scope()) : std::string();
  full_name.append(name.data(), name.size());
  full_name += suffix;
  Registered& test = all.tests.emplace_back(std::move(full_name), body, options, where);
  fill_entry(test, options, where, name_width);
}

}  // namespace

namespace detail {

void add_test(const char* (*scope)(), TextRef name, const NameSuffix& suffix, BodyCall body,
              const TestOptions& options, SourceLocation where, std::size_t name_width) {
  // A row's name may come from the caller's operator<<, which runs outside the lock.
  add_named(scope, name, suffix_text(suffix), body, options, where, name_width);
}

void add_typed_tests(const char* (*scope)(), TextRef name, const TypedCase* cases,
                     std::size_t count, SourceLocation where) {
  std::vector<std::string> suffixes;
  suffixes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    suffixes.push_back("<" + type_display_name(cases[i]) + ">");
  }
  // Distinct types can show alike (local classes of one name in one function): each of them
  // takes its position, so that every type still has a test of its own name.
  std::vector<std::string> names = suffixes;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::count(suffixes.begin(), suffixes.end(), suffixes[i]) > 1) {
      names[i] += "#" + std::to_string(i);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    add_named(scope, name, std::move(names[i]), cases[i].body, TestOptions{}, where, name.size());
  }
}

TestRegistration::TestRegistration(const char* (*scope)(), const char* name, void (*body)(),
                                   const TestOptions& options, SourceLocation where) {
  // The function is its own context (a conversion every platform of ours supports), which
  // saves an allocation per test.
  const void* function = reinterpret_cast<const void*>(body);
  TextRef text(name);
  add_test(scope, text, {}, {&run_plain_function, function}, options, where, text.size());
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

}  // namespace detail

std::vector<const TestEntry*> registered_tests() {
  Registry& all = registry();
  // Sorted by name, each name's length taken once rather than at every comparison.
  std::vector<std::pair<std::string_view, const TestEntry*>> named;
  {
    std::lock_guard lock(all.mutex);
    named.reserve(all.tests.size());
    for (const Registered& test : all.tests) named.emplace_back(test.name, &test.entry);
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const TestEntry*> entries;
  entries.reserve(named.size());
  for (const auto& [name, entry] : named) entries.push_back(entry);
  return entries;
}

int run_registered(int argc, char** argv) {
  return runner_main(utf8_arguments(argc, argv), registered_tests());
}

}  // namespace runner
