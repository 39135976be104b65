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

// Output is kept up to the limit and counted beyond it, so that a test that writes without
// end costs the run a bounded amount of memory; the cut is noted where the output ends.
TEST(CaptureLimit, OutputBeyondTheLimitIsCutWithANote) {
  struct Case {
    const char* what;
    std::size_t before;  // bytes written in one piece first
    std::size_t after;   // then these, in pieces of 1,000
    std::size_t cut;
  };
  constexpr std::size_t LIMIT = CAPTURE_LIMIT_BYTES;
  const Case cases[] = {{"exactly the limit", LIMIT, 0, 0},
                        {"one piece past the limit", LIMIT + 5, 0, 5},
                        {"many pieces past the limit", LIMIT - 10, 3000, 2990}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestContext context(true);
    std::string first(c.before, 'a');
    context.append(first.data(), first.size());
    std::string piece(1000, 'b');
    for (std::size_t done = 0; done < c.after; done += piece.size()) {
      context.append(piece.data(), piece.size());
    }
    std::string taken = context.take();
    ASSERT_GE(taken.size(), LIMIT);
    std::string note = taken.substr(LIMIT);
    if (c.cut == 0) {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_EQ(note,
                "\n[" + std::to_string(c.cut) +
                    " more bytes of output were cut: a test's output is kept up to 64 MiB]\n");
    }
    EXPECT_EQ(std::string_view(taken).substr(0, LIMIT).find('b'),
              c.after == 0 ? std::string::npos : c.before);
    // The capture starts again empty, without the note.
    context.append("x", 1);
    EXPECT_EQ(context.take(), "x");
  }
}

}  // namespace
}  // namespace runner
