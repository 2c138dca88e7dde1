#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::bench {

struct SnapshotSize {
  std::size_t orders = 5000;
  std::size_t positions = 5000;
  std::size_t instruments = 2000;
  std::size_t quotes = 2000;
};

// A push stream's first seconds as a DXtrade server sends them: the Atmosphere
// handshake, then ACCOUNTS, ACCOUNT_METRICS, INSTRUMENTS, POSITIONS, ORDERS and
// QUOTE messages, each behind its length prefix, several to a frame.
struct PushSnapshot {
  std::vector<std::string> frames;
  std::vector<std::string> messages;  // the JSON text of every message, unframed
};

PushSnapshot make_push_snapshot(const SnapshotSize& size);

}  // namespace quorvane::bench
