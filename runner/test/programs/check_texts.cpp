// What the checks' failures show beside their values, run one test at a time on one thread
// (check_texts_test.cpp): notes ended in any order or held past their test, and messages and
// notes holding characters that would act on a terminal.
#include <runner/test.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Held past the test that makes it, ended by a later one on the same thread.
thread_local std::optional<runner::Note> held_note;

}  // namespace

RUNNER_TEST(notes_1_end_in_any_order) {
  auto first = runner::note("first");
  auto second = std::make_unique<runner::Note>("second");
  auto third = runner::note("third");
  second.reset();
  RUNNER_EXPECT(1 == 2);
  auto fourth = std::make_unique<runner::Note>("fourth");
  auto fifth = std::make_unique<runner::Note>("fifth");
  fourth.reset();
  fifth.reset();
  RUNNER_CHECK(2 == 3);
}

RUNNER_TEST(notes_2_the_next_test_has_its_own) {
  held_note.emplace("held past its test");
  auto own = runner::note("own note");
  RUNNER_EXPECT(3 == 4);
}

RUNNER_TEST(notes_3_a_note_held_by_an_earlier_test_is_not_shown) {
  auto own = runner::note("made before the held one ends");
  RUNNER_EXPECT(3 == 5);
  held_note.reset();
  auto later = runner::note("made after");
  RUNNER_CHECK(4 == 5);
}

RUNNER_TEST(notes_4_a_note_ended_on_another_thread_is_not_shown) {
  auto outer = runner::note("outer");
  auto elsewhere = std::make_unique<runner::Note>("ended on another thread");
  auto inner = runner::note("inner");
  std::thread([note = std::move(elsewhere)]() mutable { note.reset(); }).join();
  RUNNER_EXPECT(5 == 6);
  auto innermost = runner::note("innermost");
  RUNNER_CHECK(6 == 7);
}

RUNNER_TEST(text_1_message_controls_are_escaped) {
  runner::expect_eq(1, 2, "red \x1b[31mtext\x1b[0m, back\rover, tab\there");
  runner::expect_eq(1, 2, "reversed \u202eevil\u202c, isolate \u2066x\u2069, csi \u009b2J");
  runner::expect_eq(1, 2, "bad byte \xff, del \x7f, bell \a, accented caf\u00e9");
  runner::check_eq(1, 2, "first line\nsecond line \x1b]0;title\x07");
}

RUNNER_TEST(text_2_note_controls_are_escaped) {
  auto note = runner::note("row \x1b[2K", 7, " \u202e");
  runner::check_ne(1, 1);
}

RUNNER_TEST(text_3_exception_text_is_escaped) {
  runner::check_throws<std::logic_error>([] { throw std::runtime_error("boom\x1b[8m"); });
}

RUNNER_TEST(text_4_near_message_is_escaped) {
  runner::check_near(1.0, 2.0, 0.5, "near \x1b[1m");
}

RUNNER_TEST(throws_1_a_skip_inside_skips_the_test) {
  runner::check_throws<std::exception>([] { runner::skip("not on this host"); });
}

int main(int argc, char** argv) {
  return runner::run_registered(argc, argv);
}
