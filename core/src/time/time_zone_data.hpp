#pragma once

namespace quorvane {

// Points date/tz at the zone rules this platform uses before the first
// look-up (one file per platform): the system's zoneinfo on POSIX systems,
// the IANA text data in the folder `tzdata` beside the program on Windows,
// which has no zoneinfo. Never a copy the library would download.
void use_time_zone_data();

// What a user does when the data is missing, for the error text: "install
// tzdata" on POSIX systems, keeping the folder beside the program on Windows.
const char* time_zone_data_hint();

}  // namespace quorvane
