/*
 * Converts between dates, their text and day counts through one running number in which 0001-01-01
 * is day 1. A date becomes that number by adding the days of the whole years and months before it;
 * subtracting the number of 1970-01-01 gives the public count. The way back estimates the year,
 * corrects it, then takes off whole months.
 */
#include "civil_date.h"

#include <cstdio>

#include "contract.h"

namespace dates {
namespace {

constexpr int LAST_YEAR = 9999;

// Days of the years before `year`, counted from 0001-01-01.
long days_before_year(int year) {
  long before = year - 1;
  return 365 * before + before / 4 - before / 100 + before / 400;
}

int days_before_month(int year, int month) {
  int days = 0;
  for (int earlier = 1; earlier < month; ++earlier) days += days_in_month(year, earlier);
  return days;
}

// The day's number in a count where 0001-01-01 is day 1.
long ordinal(const Date& date) {
  return days_before_year(date.year) + days_before_month(date.year, date.month) + date.day;
}

// The 1969 years before 1970 give 718685 + 492 - 19 + 4 = 719162 days, so this is 719163.
const long EPOCH = ordinal({1970, 1, 1});
const long LAST_DAY = ordinal({LAST_YEAR, 12, 31});

// The number written by `text`, which holds decimal digits only; nullopt otherwise.
std::optional<int> number(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Cannot overflow here: parse_date passes at most four digits.
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string format_date(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::ostream& operator<<(std::ostream& out, const Date& date) {
  return out << format_date(date);
}

bool is_leap_year(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(int year, int month) {
  contract::expect(month >= 1 && month <= 12, "a month runs from 1 to 12");
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

std::optional<Date> parse_date(std::string_view text) {
  // The length is tested first, which keeps both index reads inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::optional<int> year = number(text.substr(0, 4));
  std::optional<int> month = number(text.substr(5, 2));
  std::optional<int> day = number(text.substr(8, 2));
  if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12) return std::nullopt;
  // Needs the month check above: days_in_month aborts on a month such as 13 instead of reporting
  // it.
  if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return Date{*year, *month, *day};
}

long days_since_epoch(const Date& date) {
  contract::expect(date.year >= 1 && date.year <= LAST_YEAR, "a year runs from 1 to 9999");
  return ordinal(date) - EPOCH;
}

Date date_from_days(long days) {
  long day = days + EPOCH;
  contract::expect(day >= 1 && day <= LAST_DAY, "a year runs from 1 to 9999");
  // 146097 days make 400 years: the estimate is at most a year off.
  int year = static_cast<int>(day * 400 / 146097) + 1;
  while (days_before_year(year) >= day) --year;
  while (days_before_year(year + 1) < day) ++year;
  // Counts from 1. Day 1461 is first estimated as year 5, but 1461 days precede year 5, so the
  // year steps back to 4 and 1461 - 1095 = 366 is 31 December.
  int day_of_year = static_cast<int>(day - days_before_year(year));
  int month = 1;
  while (day_of_year > days_in_month(year, month)) day_of_year -= days_in_month(year, month++);
  return {year, month, day_of_year};
}

double year_fraction(const Date& date) {
  // Whole days before the date, hence the - 1: 2 July 2024 gives 182 + 2 - 1 = 183, and 183 / 366
  // is 0.5.
  double gone = days_before_month(date.year, date.month) + date.day - 1;
  return gone / (is_leap_year(date.year) ? 366 : 365);
}

}  // namespace dates
