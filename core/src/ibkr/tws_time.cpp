/*
 * Turns a TWS time text into epoch milliseconds in three stages: fixed-width digit groups are read
 * by position, the calendar and clock values are range-checked, and the local time is converted
 * through the time zone database. A failure at any stage gives an absent result, zone lookup
 * exceptions included.
 */
#include "ibkr/tws_time.hpp"

#include <date/tz.h>

#include <charconv>
#include <exception>
#include <string>

namespace quorvane::ibkr {

namespace {

constexpr std::string_view kDefaultZone = "America/New_York";

bool read_number(std::string_view text, std::size_t at, std::size_t length, int& out) {
  if (at + length > text.size()) {
    return false;
  }
  const char* first = text.data() + at;
  // The end check refuses a partly numeric group: "1:" parses as 1 but stops one character early.
  const auto [ptr, ec] = std::from_chars(first, first + length, out);
  return ec == std::errc() && ptr == first + length;
}

}  // namespace

std::optional<std::int64_t> tws_time_ms(std::string_view text) {
  // "yyyymmdd", one or two separators, "hh:mm:ss", then an optional zone.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read_number(text, 0, 4, year) || !read_number(text, 4, 2, month) ||
      !read_number(text, 6, 2, day)) {
    return std::nullopt;
  }
  std::size_t at = 8;
  while (at < text.size() && (text[at] == ' ' || text[at] == '-')) {
    ++at;
  }
  // The order matters: each successful read proves the text reaches the following substr position,
  // which would otherwise throw outside the try block.
  if (at == 8 || !read_number(text, at, 2, hour) || text.substr(at + 2, 1) != ":" ||
      !read_number(text, at + 3, 2, minute) || text.substr(at + 5, 1) != ":" ||
      !read_number(text, at + 6, 2, second)) {
    return std::nullopt;
  }
  std::string_view zone = text.substr(std::min(text.size(), at + 8));
  while (!zone.empty() && zone.front() == ' ') {
    zone.remove_prefix(1);
  }
  const date::year_month_day date{date::year{year}, date::month(static_cast<unsigned>(month)),
                                  date::day(static_cast<unsigned>(day))};
  // Refuses dates such as 20250230; second 60 passes and rolls over, so 10:15:60 becomes 10:16:00.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  const date::local_seconds local = date::local_days{date} + std::chrono::hours(hour) +
                                    std::chrono::minutes(minute) + std::chrono::seconds(second);
  // locate_zone throws for an unknown zone name.
  try {
    const date::time_zone* tz = date::locate_zone(zone.empty() ? kDefaultZone : zone);
    // In a repeated hour the earlier instant, in a skipped one the later.
    const auto instant = tz->to_sys(local, date::choose::earliest);
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace quorvane::ibkr
