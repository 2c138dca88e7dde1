#pragma once

// The one-shot listings of the gateway (positions, open orders), collected as
// they are decoded.

#include <fmt/format.h>

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "ibkr/chunked_list.hpp"
#include "tws/subscription.hpp"

namespace quorvane::ibkr {

// Makes the listing's request with `request(receiver)`, hands each item with
// the list to `keep` on the reader thread, and returns the list once the
// answer has ended. An answer that could not be asked for or was cut short
// (silence, a lost connection) is a failed fetch, not a shorter list: it
// gives an empty list and "[ibkr] failed to fetch {what}: ..." on stderr.
template <typename Record, typename Item, typename Request, typename Keep>
std::vector<Record> fetch_listing(std::string_view what, Request request, Keep keep) {
  // Declared before the subscription, whose release on leaving ends the
  // receiver's calls.
  ChunkedList<Record> records;
  auto subscription =
      request(tws::Receiver<Item>([&](Item&& item) { keep(std::move(item), records); }));
  if (!subscription) {
    fmt::print(stderr, "[ibkr] failed to fetch {}: {}\n", what, subscription.error().text());
    return {};
  }
  subscription->wait_for_end();
  if (const auto error = subscription->error()) {
    fmt::print(stderr, "[ibkr] failed to fetch {}: {}\n", what, error->text());
    return {};
  }
  return records.take();
}

}  // namespace quorvane::ibkr
