#include "engine/escaped_exception.h"

#include <exception>
#include <string>

#include "check/type_name.h"
#include "engine/capture.h"
#include "engine/failure_report.h"
#include "runner/runner.h"

namespace runner {

FailurePayload escaped_payload() {
  try {
    throw;
  } catch (const std::exception& error) {
    return {true, error.what()};
  } catch (const std::string& text) {
    return {true, text};
  } catch (const char* text) {
    return {true, text != nullptr ? text : ""};
  } catch (...) {
    return {false, detail::handled_exception_type_name()};
  }
}

std::string escaped_message(const FailurePayload& payload) {
  return payload.is_text ? payload.text : "a value of type `" + payload.text + "` was thrown";
}

void detail::helper_thread_threw(SourceLocation where) {
  FailurePayload payload;
  try {
    throw;
  } catch (const TestFailure&) {
    return;  // fail() reported and recorded it
  } catch (...) {
    payload = escaped_payload();
  }
  print_failure_report(where, escaped_message(payload));
  if (TestContext* context = thread_context()) context->record_failure(std::move(payload));
}

}  // namespace runner
