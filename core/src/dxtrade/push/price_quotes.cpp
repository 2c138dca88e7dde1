/*
 * Converts pushed quote and trade records into the common Quote type, with one overload for each
 * kind. Input order is kept, but skipped records make the result shorter, so positions in the two
 * lists need not match.
 */
#include "dxtrade/push/price_quotes.hpp"

namespace quorvane {

std::vector<Quote> quotes_from(const std::vector<QuoteWire>& wires) {
  std::vector<Quote> quotes;
  quotes.reserve(wires.size());
  for (const QuoteWire& wire : wires) {
    if (wire.symbol) {
      quotes.push_back(Quote{wire.bid, wire.ask, wire.markPrice, wire.date, *wire.symbol});
    }
  }
  return quotes;
}

std::vector<Quote> quotes_from(const std::vector<TradeWire>& wires) {
  std::vector<Quote> quotes;
  quotes.reserve(wires.size());
  for (const TradeWire& wire : wires) {
    if (wire.symbol) {
      Quote quote{std::nullopt, std::nullopt, wire.last, wire.time, *wire.symbol};
      // Dereferenced only when present; otherwise the field keeps the default that Quote gives it.
      if (wire.quantity) {
        quote.last_size = static_cast<double>(*wire.quantity);
      }
      if (wire.volume) {
        quote.volume = static_cast<double>(*wire.volume);
      }
      quotes.push_back(std::move(quote));
    }
  }
  return quotes;
}

}  // namespace quorvane
