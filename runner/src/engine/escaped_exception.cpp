/*
 * Rethrows the exception being handled to sort it by type, and turns it into a payload and a
 * message. For a helper thread, a failure already reported is dropped and a skip goes to the
 * thread's test. Anything else is recorded with that test, or passed to unowned_failure when the
 * thread has none.
 */
#include "engine/escaped_exception.h"

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "check/type_name.h"
#include "engine/capture.h"
#include "engine/failure_report.h"
#include "engine/running_tests.h"
#include "runner/runner.h"
#include "runner/show_value.h"
#include "util/text.h"

namespace runner {

FailurePayload escaped_payload() {
  try {
    // Needs an exception being handled: without one, a bare throw calls std::terminate.
    throw;
  } catch (const std::exception& error) {
    // The dynamic type: what() alone often does not say what went wrong ("bad_alloc", "").
    std::string text = "an exception of type `" + detail::type_name(typeid(error)) + "` escaped";
    std::string_view what = error.what();
    return {true, what.empty() ? text : text + ": " + std::string(what)};
  } catch (const std::string& text) {
    return {true, text};
  } catch (const char* text) {
    // A null pointer must not reach std::string.
    return {true, text != nullptr ? text : ""};
  } catch (...) {
    // Only the type's name: escaped_message turns `int` into "a value of type `int` was thrown".
    return {false, detail::handled_exception_type_name()};
  }
}

std::string escaped_message(const FailurePayload& payload) {
  return payload.is_text ? payload.text : "a value of type `" + payload.text + "` was thrown";
}

void detail::helper_thread_threw(SourceLocation where) {
  TestContext* context = thread_context();
  FailurePayload payload;
  try {
    throw;
  } catch (const TestFailure&) {
    return;  // fail() reported and recorded it
  } catch (const TestSkipped& skipped) {
    // The helper's test is skipped as it ends, unless it failed.
    if (context != nullptr) return record_helper_skip(*context, skipped.reason());
    payload = escaped_payload();
  } catch (...) {
    payload = escaped_payload();
  }
  // Built before the payload is moved from below.
  std::string message = escaped_message(payload);
  if (context == nullptr) {
    return unowned_failure(source_position(where.file_name(), static_cast<unsigned>(where.line()),
                                           static_cast<unsigned>(where.column())),
                           message, std::move(payload));
  }
  print_failure_report(where, message);
  context->record_failure(std::move(payload));
}

}  // namespace runner
