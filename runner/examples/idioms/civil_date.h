// Dates of the Gregorian calendar for the years 1 to 9999, the second of the two small
// libraries that the idioms example tests.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace dates {

struct Date {
  int year = 1;
  int month = 1;
  int day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};

// "YYYY-MM-DD", as parse_date reads it.
std::string format_date(const Date& date);
// Writes format_date's text, so that a failed check shows a date as one.
std::ostream& operator<<(std::ostream& out, const Date& date);

bool is_leap_year(int year);
// The number of days of `month` (1 to 12) in `year`.
int days_in_month(int year, int month);

// Reads "YYYY-MM-DD" (exactly those ten characters); nullopt for any other text and for a day
// the calendar does not have (2023-02-29).
std::optional<Date> parse_date(std::string_view text);

// Days from 1970-01-01 (negative before it), and back. A day outside the years 1 to 9999
// breaks the contract.
long days_since_epoch(const Date& date);
Date date_from_days(long days);

// The part of its year that has gone by when `date` begins: 0 on 1 January, 0.5 on 2 July of
// a leap year.
double year_fraction(const Date& date);

}  // namespace dates
