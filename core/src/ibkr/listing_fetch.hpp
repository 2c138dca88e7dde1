#pragma once

// The one-shot listings of the gateway (positions, open orders), collected as
// they are decoded.

#include <fmt/format.h>

#include <cstddef>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "models/record_room.hpp"
#include "text/terminal_text.hpp"
#include "tws/subscription.hpp"

namespace quorvane::ibkr {

// Room for a listing whose length is known only at its end, so that each
// record is written once, where it stays. The room is address space for far
// more records than accounts hold; the system commits its pages only as they
// are written, and where even the address space is refused the list grows
// as it goes.
template <typename Record>
std::vector<Record> listing_room() {
  constexpr std::size_t kRoomBytes = std::size_t{64} << 20;
  std::vector<Record> records;
  try {
    reserve_records(records, kRoomBytes / sizeof(Record));
  } catch (const std::bad_alloc&) {
    // No room made: the list grows as it goes.
  }
  return records;
}

// Makes the listing's request with `request(receiver)`, hands each item with
// the list to `keep` on the reader thread, and returns the list once the
// answer has ended. An answer that could not be asked for or was cut short
// (silence, a lost connection) is a failed fetch, neither a shorter nor an
// empty list: it gives nothing and "[ibkr] failed to fetch {what}: ..." on
// stderr.
template <typename Record, typename Item, typename Request, typename Keep>
std::optional<std::vector<Record>> fetch_listing(std::string_view what, Request request,
                                                 Keep keep) {
  // Declared before the subscription, whose release on leaving ends the
  // receiver's calls.
  std::vector<Record> records = listing_room<Record>();
  auto subscription =
      request(tws::Receiver<Item>([&](Item&& item) { keep(std::move(item), records); }));
  if (!subscription) {
    fmt::print(stderr, "[ibkr] failed to fetch {}: {}\n", what,
               terminal_text(subscription.error().text()));
    return std::nullopt;
  }
  subscription->wait_for_end();
  if (const auto error = subscription->error()) {
    fmt::print(stderr, "[ibkr] failed to fetch {}: {}\n", what, terminal_text(error->text()));
    return std::nullopt;
  }
  return records;
}

}  // namespace quorvane::ibkr
