// The wall-clock time as perch records and message headers write it.
#pragma once

#include <string>

namespace corvel {

// The current time in UTC as "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_timestamp();

}  // namespace corvel
