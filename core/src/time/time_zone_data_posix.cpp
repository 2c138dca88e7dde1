/*
 * date/tz reads the system's zoneinfo by itself, so there is nothing to point it at.
 */
#include <date/tz.h>

#include "time/time_zone_data.hpp"

#if !defined(USE_OS_TZDB) || !USE_OS_TZDB
#error "date-tz must be built to read the system's zoneinfo (USE_OS_TZDB=1)"
#endif

namespace quorvane {

void use_time_zone_data() {}

const char* time_zone_data_hint() {
  return "install tzdata";
}

}  // namespace quorvane
