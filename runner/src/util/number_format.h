// Number texts shared by the machine-readable reports and the log file.
#pragma once

#include <chrono>
#include <string>

namespace runner {

// `value` in plain decimal notation with the fewest significant digits that read back as the
// same double; never an exponent, no decimal point for whole numbers, "0" for zero. Values
// that are not finite have no such form and are written "0".
std::string shortest_decimal(double value);

// The duration in seconds: whole seconds plus the remaining nanoseconds divided by 1e9.
double duration_seconds(std::chrono::nanoseconds duration);

// The duration in seconds in the shortest form above: 1 s is "1", 42.1 ms is "0.0421".
std::string shortest_seconds(std::chrono::nanoseconds duration);

// The duration in seconds with exactly `decimals` digits after the point, rounded to nearest.
std::string fixed_decimal_seconds(std::chrono::nanoseconds duration, int decimals);

}  // namespace runner
