#pragma once

// Collects the records of a listing whose length is known only at its end.
// A vector that doubles moves every record it holds at each step and, for the
// large records of a big account, touches up to twice their memory; chunks of
// a fixed capacity keep every record where it was built until one move into
// a vector of the exact length.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "models/record_room.hpp"

namespace quorvane::ibkr {

template <typename Record>
class ChunkedList {
 public:
  void push_back(Record record) {
    if (chunks_.empty() || chunks_.back().size() == kChunkLength) {
      chunks_.emplace_back().reserve(kChunkLength);
    }
    chunks_.back().push_back(std::move(record));
    ++size_;
  }

  std::size_t size() const { return size_; }

  // The records in the order they were added; the list is left empty.
  std::vector<Record> take() {
    std::vector<Record> records;
    reserve_records(records, size_);
    for (std::vector<Record>& chunk : chunks_) {
      std::move(chunk.begin(), chunk.end(), std::back_inserter(records));
      std::vector<Record>().swap(chunk);  // each chunk's memory goes back as soon as it is moved
    }
    chunks_.clear();
    size_ = 0;
    return records;
  }

 private:
  static constexpr std::size_t kChunkLength = 512;

  std::vector<std::vector<Record>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace quorvane::ibkr
