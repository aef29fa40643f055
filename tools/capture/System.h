// What the capture asks of the operating system: its own executable, to start its workers, and
// the calendar date in UTC.
#pragma once

#include <ctime>
#include <string>

namespace qv {

// The path of the running executable; argv0 when the system does not tell.
std::string OwnExecutable(const char* argv0);
// t as a UTC calendar time.
std::tm UtcTime(std::time_t t);

} // namespace qv
