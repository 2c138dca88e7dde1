#pragma once

// Collects the records of a listing whose length is known only at its end.
// A vector that doubles moves every record it holds at each step and, for the
// large records of a big account, touches up to twice their memory; chunks
// keep every record where it was built until one move into a vector of the
// exact length, and each chunk is given back as soon as it has been moved.
//
// Chunks double in length up to about a huge page and then stay that size.
// From half a huge page on, a chunk's storage is whole huge pages, aligned
// and asked to be backed by them: a big account's listing then costs a page
// fault per 2 MiB instead of one per 4 KiB, which on some virtual machines
// costs more than decoding the records. A listing of less than a megabyte
// never leaves the heap.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "memory/huge_pages.hpp"
#include "models/record_room.hpp"

namespace quorvane::ibkr {

namespace detail {

template <typename Record>
struct ChunkAllocator {
  using value_type = Record;

  ChunkAllocator() = default;
  template <typename Other>
  explicit ChunkAllocator(const ChunkAllocator<Other>&) {}

  Record* allocate(std::size_t count) {
    const std::size_t bytes = huge_page_bytes(count);
    if (bytes == 0) {
      return std::allocator<Record>().allocate(count);
    }
    void* storage = ::operator new (bytes, std::align_val_t{kHugePageBytes});
    advise_huge_pages(storage, bytes);
    return static_cast<Record*>(storage);
  }

  void deallocate(Record* records, std::size_t count) {
    if (huge_page_bytes(count) == 0) {
      std::allocator<Record>().deallocate(records, count);
      return;
    }
    ::operator delete (records, std::align_val_t{kHugePageBytes});
  }

  friend bool operator==(const ChunkAllocator&, const ChunkAllocator&) = default;

 private:
  // The whole huge pages that hold `count` records, or 0 below half a page.
  static std::size_t huge_page_bytes(std::size_t count) {
    const std::size_t bytes = count * sizeof(Record);
    if (bytes < kHugePageBytes / 2) {
      return 0;
    }
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  }
};

}  // namespace detail

template <typename Record>
class ChunkedList {
 public:
  void push_back(Record record) {
    if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
      const std::size_t length = next_chunk_length();
      chunks_.emplace_back().reserve(length);
    }
    chunks_.back().push_back(std::move(record));
    ++size_;
  }

  std::size_t size() const { return size_; }

  // The records in the order they were added; the list is left empty.
  std::vector<Record> take() {
    std::vector<Record> records;
    reserve_records(records, size_);
    for (Chunk& chunk : chunks_) {
      std::move(chunk.begin(), chunk.end(), std::back_inserter(records));
      Chunk().swap(chunk);  // each chunk's memory goes back as soon as it is moved
    }
    chunks_.clear();
    size_ = 0;
    return records;
  }

 private:
  using Chunk = std::vector<Record, detail::ChunkAllocator<Record>>;

  static constexpr std::size_t kFirstChunkLength = 64;
  static constexpr std::size_t kLongestChunk =
      std::max<std::size_t>(kFirstChunkLength, kHugePageBytes / sizeof(Record));

  std::size_t next_chunk_length() const {
    if (chunks_.empty()) {
      return kFirstChunkLength;
    }
    return std::min(2 * chunks_.back().size(), kLongestChunk);
  }

  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
};

}  // namespace quorvane::ibkr
