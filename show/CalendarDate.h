// A day of the calendar, as a photograph's date is shown: no time, no time zone.
#pragma once

#include <cstdint>

namespace corvelle {

struct TCalendarDate {
  int32_t Year = 0;
  int32_t Month = 0;  // 1 to 12
  int32_t Day = 0;    // 1 to the month's last
  friend bool operator==(const TCalendarDate&, const TCalendarDate&) = default;
};

}  // namespace corvelle
