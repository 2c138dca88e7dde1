#pragma once

// Room for a list of records, made once for its final size or a bound on it,
// and backed by huge pages where it spans them.

#include <cstddef>
#include <vector>

#include "memory/huge_pages.hpp"

namespace quorvane {

template <typename Record>
void reserve_records(std::vector<Record>& records, std::size_t count) {
  records.reserve(count);
  advise_huge_pages(records.data(), count * sizeof(Record));
}

}  // namespace quorvane
