#pragma once

// Room for a list of records, made once at its final size. A big account's
// list runs to tens of megabytes written once, front to back; where the
// system offers huge pages, that is a few page faults instead of one for
// every 4 KiB, which on a large list costs more than reading the records.

#include <cstddef>
#include <cstdint>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace quorvane {

namespace detail {

inline void advise_huge_pages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  if (begin < end) {
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace detail

template <typename Record>
void reserve_records(std::vector<Record>& records, std::size_t count) {
  records.reserve(count);
  detail::advise_huge_pages(records.data(), count * sizeof(Record));
}

}  // namespace quorvane
