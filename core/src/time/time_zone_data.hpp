#pragma once

namespace quorvane {

// Points date/tz at the zone rules this platform uses before the first
// look-up (one file per platform): the system's zoneinfo on POSIX systems,
// the IANA text data in the folder `tzdata` beside the program on Windows,
// which has no zoneinfo. Never a copy the library would download.
void use_time_zone_data();

}  // namespace quorvane
