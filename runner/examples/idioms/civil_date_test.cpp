// The date library's tests: tables, non-fatal checks with notes, a tolerance, a shared object,
// a time limit and a skip. Their namespace makes them dates::...
#include <runner/test.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civil_date.h"

namespace dates {
namespace {

struct GoodText {
  const char* name;
  std::string_view text;
  Date date;
};
constexpr GoodText good_texts[] = {
    {"epoch", "1970-01-01", {1970, 1, 1}},         {"leap_day", "2024-02-29", {2024, 2, 29}},
    {"leap_century", "2000-02-29", {2000, 2, 29}}, {"first_day", "0001-01-01", {1, 1, 1}},
    {"last_day", "9999-12-31", {9999, 12, 31}},
};

struct BadText {
  const char* name;
  std::string_view text;
};
constexpr BadText bad_texts[] = {
    {"month_13", "2023-13-01"},
    {"day_0", "2023-01-00"},
    {"not_a_leap_year", "2023-02-29"},
    {"century_not_leap", "1900-02-29"},
    {"year_0", "0000-01-01"},
    {"two_digit_year", "23-01-01"},
    {"trailing_text", "2023-01-01Z"},
    {"slashes", "2023/01/01"},
    {"sign", "+023-01-01"},
    {"letter", "2023-0a-01"},
    {"empty", ""},
};

// Every day from 1600 to 2400 as text, oldest first: made once, by the first test that asks,
// and only read after that.
struct DayTexts {
  long first = days_since_epoch({1600, 1, 1});
  std::vector<std::string> texts;
  DayTexts() {
    for (long day = first; day <= days_since_epoch({2400, 12, 31}); ++day) {
      texts.push_back(format_date(date_from_days(day)));
    }
  }
};

}  // namespace

RUNNER_TEST_TABLE(parses, good_texts) {
  RUNNER_CHECK(parse_date(row.text) == row.date);
  RUNNER_CHECK(format_date(row.date) == row.text);
}

RUNNER_TEST_TABLE(rejects_invalid_input, bad_texts) {
  RUNNER_CHECK(parse_date(row.text) == std::nullopt);
}

RUNNER_TEST(months_add_up_to_their_year) {
  for (int year : {1900, 2000, 2023, 2024}) {
    auto year_note = runner::note("year ", year);
    int total = 0;
    for (int month = 1; month <= 12; ++month) {
      auto month_note = runner::note("month ", month);
      RUNNER_EXPECT(days_in_month(year, month) >= 28);
      RUNNER_EXPECT(days_in_month(year, month) <= 31);
      total += days_in_month(year, month);
    }
    runner::expect_eq(total, is_leap_year(year) ? 366 : 365);
  }
}

RUNNER_TEST(year_fraction_reaches_half_in_july) {
  runner::check_eq(year_fraction({2024, 1, 1}), 0.0);
  runner::check_near(year_fraction({2024, 7, 2}), 0.5, 1e-12);
  runner::check_near(year_fraction({2023, 7, 2}), 0.5, 1.0 / 365);
}

// A search that never ends would hang the run: the time limit ends it instead.
RUNNER_TEST(every_day_round_trips, .timeout = runner::seconds(30)) {
  const DayTexts& days = runner::shared<DayTexts>();
  for (std::size_t i = 0; i < days.texts.size(); ++i) {
    long day = days.first + static_cast<long>(i);
    std::optional<Date> date = parse_date(days.texts[i]);
    RUNNER_CHECK(date == date_from_days(day));
    RUNNER_CHECK(days_since_epoch(*date) == day);
  }
}

RUNNER_TEST(texts_sort_as_their_days_do) {
  const DayTexts& days = runner::shared<DayTexts>();
  runner::check_eq(days.texts.front(), "1600-01-01");
  runner::check_eq(days.texts.back(), "2400-12-31");
  for (std::size_t i = 1; i < days.texts.size(); ++i) {
    runner::check_lt(days.texts[i - 1], days.texts[i]);
  }
}

// Dates gathered elsewhere (a log, an export) are checked when a file of them is named.
RUNNER_TEST(dates_of_a_file_parse) {
  const char* path = std::getenv("IDIOMS_DATES_FILE");
  if (path == nullptr) runner::skip("IDIOMS_DATES_FILE names no file of dates, one a line");
  std::ifstream file(path);
  if (!file) runner::fail(std::string("cannot read ") + path);
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    auto line_note = runner::note(path, ":", number, ": ", line);
    RUNNER_EXPECT(parse_date(line).has_value());
  }
}

}  // namespace dates
