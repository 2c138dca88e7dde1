/*
 * Folds a batch of incoming instruments into the known list, replacing by symbol or appending.
 * Small batches search the list for each instrument, larger ones first build an index from symbol
 * to position. Both ways must give the same list, including when a symbol repeats within the
 * batch.
 */
#include "state/instrument_merge.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace quorvane {

namespace {

// Up to this many incoming instruments a scan of the known list is cheaper
// than building an index of it.
constexpr std::size_t kScanLimit = 8;

// Appended instruments are searched too, so a later duplicate in the same batch replaces the
// earlier one.
void merge_by_scan(std::vector<Instrument>& known, std::vector<Instrument>&& incoming) {
  for (Instrument& instrument : incoming) {
    const auto existing = std::find_if(known.begin(), known.end(), [&](const Instrument& other) {
      return other.symbol == instrument.symbol;
    });
    if (existing != known.end()) {
      *existing = std::move(instrument);
    } else {
      known.push_back(std::move(instrument));
    }
  }
}

// Linear in both lists, for snapshots that bring thousands of instruments.
void merge_by_index(std::vector<Instrument>& known, std::vector<Instrument>&& incoming) {
  std::unordered_map<std::string, std::size_t> by_symbol;
  std::optional<std::size_t> without_symbol;
  const auto remember = [&](const Instrument& instrument, std::size_t index) {
    if (instrument.symbol) {
      // try_emplace keeps the first position when a symbol occurs twice, matching the first hit
      // that the scan finds.
      by_symbol.try_emplace(*instrument.symbol, index);
    } else if (!without_symbol) {
      without_symbol = index;
    }
  };
  for (std::size_t index = 0; index < known.size(); ++index) {
    remember(known[index], index);
  }
  for (Instrument& instrument : incoming) {
    std::optional<std::size_t> existing = without_symbol;
    if (instrument.symbol) {
      const auto entry = by_symbol.find(*instrument.symbol);
      existing = entry == by_symbol.end() ? std::nullopt : std::optional(entry->second);
    }
    if (existing) {
      // The replacement has the same symbol and entries are never removed, so the stored positions
      // stay right.
      known[*existing] = std::move(instrument);
    } else {
      // Recorded before the move, while the symbol is still intact; the current size is the
      // position push_back is about to fill.
      remember(instrument, known.size());
      known.push_back(std::move(instrument));
    }
  }
}

}  // namespace

void merge_instruments(std::vector<Instrument>& known, std::vector<Instrument>&& incoming) {
  if (incoming.size() <= kScanLimit) {
    merge_by_scan(known, std::move(incoming));
  } else {
    merge_by_index(known, std::move(incoming));
  }
}

}  // namespace quorvane
