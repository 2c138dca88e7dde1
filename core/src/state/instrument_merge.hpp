#pragma once

#include <vector>

#include "models/records.hpp"

namespace quorvane {

// Merges instruments into the known list in order: an instrument replaces the
// first known one with the same symbol (two absent symbols count as the same),
// otherwise it is appended.
void merge_instruments(std::vector<Instrument>& known, std::vector<Instrument>&& incoming);

}  // namespace quorvane
