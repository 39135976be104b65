// The capture of a test's output and failures on the threads it starts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/capture.h"
#include "engine/test_context.h"
#include "runner/runner.h"

namespace runner {
namespace {

TEST(ThreadCapture, AdoptionOfATemporaryHandleKeepsTheCaptureAndRestoresThePrevious) {
  auto outer = std::make_shared<TestContext>(true);
  auto inner = std::make_shared<TestContext>(true);
  TestContext* inner_raw = inner.get();
  std::thread([&] {
    EXPECT_EQ(thread_context(), nullptr);
    set_thread_context(outer.get());
    CaptureHandle outer_handle = current_capture();
    set_thread_context(inner.get());
    {
      CaptureAdoption adopt(current_capture());  // the handle is gone after this line
      inner.reset();                             // and so is every other owner
      EXPECT_EQ(thread_context(), inner_raw);
      {
        CaptureAdoption nested(outer_handle);
        EXPECT_EQ(thread_context(), outer.get());
      }
      EXPECT_EQ(thread_context(), inner_raw);
      thread_context()->append("still alive", 11);  // a use after free under the sanitizers if not
    }
    EXPECT_EQ(thread_context(), inner_raw);  // restored to what was set before the adoption
    set_thread_context(nullptr);
  }).join();
}

// A helper thread's escaping value is the test's failure, kept as what it was: a value of a
// type other than text is named by its type, and only the first failure counts.
TEST(HelperThreads, WhatEscapesTheFunctionIsTheFailureOfTheTestJoined) {
  install_capture_streams();
  auto context = std::make_shared<TestContext>(true);
  std::thread([&] {
    set_thread_context(context.get());
    std::thread(in_this_capture([] { throw 42; })).join();
    std::thread(in_this_capture([] { fail("a later failure"); })).join();
    set_thread_context(nullptr);
  }).join();
  std::optional<FailurePayload> failure = context->failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->is_text);
  EXPECT_EQ(failure->text, "int");
  std::string output = context->take();
  EXPECT_NE(output.find("panicked at "), std::string::npos) << output;
  EXPECT_NE(output.find("\na value of type `int` was thrown\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\na later failure\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace runner
