#pragma once

// Huge pages for large buffers written once, front to back. A big account's
// records and push messages run to tens of megabytes; where the system offers
// transparent huge pages on request, that is one page fault per 2 MiB instead
// of one per 4 KiB, and on some virtual machines a fault costs more than
// reading the data that fills its page.

#include <cstddef>
#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace quorvane {

// The huge page of x86-64 and of most other systems that have them.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks for huge pages wherever whole ones fit in [start, start + bytes). Only
// a hint: where the system has none, the pages stay small.
inline void advise_huge_pages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = kHugePageBytes;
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

}  // namespace quorvane
