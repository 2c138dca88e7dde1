/*
 * Pairs an instant with the machine's UTC offset and formats the two as local wall-clock time. The
 * offset is looked up for that very instant and stored beside it, so formatting needs no further
 * lookup and cannot fail for want of one.
 */
#include "time/local_instant.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "time/machine_utc_offset.hpp"

namespace quorvane {

namespace {

using std::chrono::nanoseconds;

// ".123", ".123456" or ".123456789": the shortest of the three that is exact.
std::string fraction_text(nanoseconds fraction) {
  const std::int64_t count = fraction.count();
  if (count == 0) {
    return {};
  }
  // 120,000,000 ns prints as .120; the padding keeps leading zeros, so 5,000,000 ns prints as
  // .005.
  if (count % 1'000'000 == 0) {
    return fmt::format(".{:03}", count / 1'000'000);
  }
  if (count % 1'000 == 0) {
    return fmt::format(".{:06}", count / 1'000);
  }
  return fmt::format(".{:09}", count);
}

// "+09:00", "-05:00", or "+05:45:30" when the offset has seconds.
std::string offset_text(std::chrono::seconds offset) {
  // The sign is taken separately because hh_mm_ss holds absolute values: -19,800 s splits into 5
  // and 30 and prints as -05:30.
  const char sign = offset < std::chrono::seconds::zero() ? '-' : '+';
  const std::chrono::hh_mm_ss<std::chrono::seconds> parts{offset};
  std::string text =
      fmt::format("{}{:02}:{:02}", sign, parts.hours().count(), parts.minutes().count());
  if (parts.seconds().count() != 0) {
    text += fmt::format(":{:02}", parts.seconds().count());
  }
  return text;
}

}  // namespace

Result<LocalInstant> local_instant(std::chrono::system_clock::time_point instant) {
  const auto offset = machine_utc_offset(instant);
  if (!offset) {
    return BrokerError::config("the local time of this machine cannot be determined");
  }
  return LocalInstant{instant, *offset};
}

std::string local_instant_text(const LocalInstant& local) {
  using namespace std::chrono;
  const nanoseconds since_epoch = duration_cast<nanoseconds>(local.instant.time_since_epoch());
  // Adding the offset first lets the date roll over: 23:30 at +09:00 becomes 08:30 on the next
  // day.
  const nanoseconds wall = since_epoch + local.utc_offset;
  // floor rounds towards the past, so the time of day stays non-negative even before 1970.
  const sys_days day = floor<days>(sys_time<nanoseconds>(wall));
  const year_month_day date{day};
  const hh_mm_ss<nanoseconds> clock{wall - day.time_since_epoch()};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}{} {}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     fraction_text(clock.subseconds()), offset_text(local.utc_offset));
}

}  // namespace quorvane
