/*
 * Looks up instruments at the broker, either as a table of search matches or as the full details
 * of one instrument. Both commands make a single request and print its reply without starting the
 * event stream. A failed request is reported through the output and gives the failure status,
 * while a search that finds nothing counts as success. Broker text is escaped for the terminal in
 * the plain output; with --json the records are handed to the output as they are.
 */
#include "commands/lookup_commands.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "main/exit_status.hpp"
#include "output/record_json_output.hpp"
#include "output/text_columns.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// Stands for a field the broker did not give, as opposed to one given but empty.
constexpr const char* kUnknown = "unknown";

void print_matches(const std::vector<SymbolMatch>& matches, std::ostream& out) {
  std::vector<std::vector<std::string>> rows;
  for (const SymbolMatch& match : matches) {
    rows.push_back({text_or_unknown(match.id), text_or_unknown(match.name),
                    text_or_unknown(match.type), text_or_unknown(match.description)});
  }
  out << text_table({"Id", "Symbol", "Type", "Description"}, rows);
}

// Works for text, numbers and flags alike. The bool case is chosen at compile time, so a flag
// reads "yes" or "no" where the general formatting would print "true" or "false".
template <typename T>
std::string value_text(const std::optional<T>& value) {
  if (!value) {
    return kUnknown;
  }
  if constexpr (std::is_same_v<T, bool>) {
    return *value ? "yes" : "no";
  } else {
    return terminal_text(fmt::format("{}", *value));
  }
}

// Every field on its own line, "unknown" for the absent ones, so that the
// details of two instruments read side by side.
void print_instrument(const Instrument& instrument, std::ostream& out) {
  const std::vector<std::pair<const char*, std::string>> lines = {
      {"Symbol:", value_text(instrument.symbol)},
      {"Description:", value_text(instrument.description)},
      {"Type:", value_text(instrument.type)},
      {"Subtype:", value_text(instrument.subtype)},
      {"Id:", value_text(instrument.id)},
      {"Currency:", value_text(instrument.currency)},
      {"Currency precision:", value_text(instrument.currencyPrecision)},
      {"Price precision:", value_text(instrument.precision)},
      {"Pip size:", value_text(instrument.pipsSize)},
      {"Price increment:", value_text(instrument.priceIncrement)},
      {"Quantity increment:", value_text(instrument.quantityIncrement)},
      {"Quantity precision:", value_text(instrument.quantityPrecision)},
      {"Lot size:", value_text(instrument.lotSize)},
      {"Multiplier:", value_text(instrument.multiplier)},
      {"Open:", value_text(instrument.open)},
      {"Trading hours:", value_text(instrument.tradingHours)},
  };
  // The longest labels, such as "Quantity precision:", have 19 characters, which leaves two spaces
  // before the value. A longer label needs a larger width here.
  constexpr std::size_t kLabelWidth = 21;
  std::string text;
  for (const auto& [label, value] : lines) {
    text += align_left(label, kLabelWidth) + value + "\n";
  }
  const auto& extra = instrument.additionalFields;
  // An absent map and an empty one are told apart: "unknown" means the broker did not say, "none"
  // that it listed no fields.
  if (!extra || extra->empty()) {
    text += align_left("Additional fields:", kLabelWidth) + (extra ? "none" : kUnknown) + "\n";
  } else {
    text += "Additional fields:\n";
    // A map: sorted by name.
    for (const auto& [name, value] : *extra) {
      text += fmt::format("  {}: {}\n", terminal_text(name), terminal_text(value));
    }
  }
  out << text;
}

}  // namespace

int run_search(CommandContext& context) {
  const std::string& query = context.cli.target;
  auto matches = context.connection.broker->search_symbols(query);
  if (!matches) {
    context.output.fail(fmt::format("Search failed: {}", matches.error().display()));
    return kExitFailure;
  }
  // JSON comes first, so an empty result is written as a document and the sentence below appears
  // in plain output only.
  if (context.cli.json) {
    context.output.write_document(*matches);
  } else if (matches->empty()) {
    context.out << fmt::format("No instruments match {}.\n", terminal_text(query));
  } else {
    print_matches(*matches, context.out);
  }
  return kExitSuccess;
}

int run_instrument(CommandContext& context) {
  auto instrument = context.connection.broker->instrument_details(context.cli.target);
  if (!instrument) {
    context.output.fail(fmt::format("Instrument lookup failed: {}", instrument.error().display()));
    return kExitFailure;
  }
  if (context.cli.json) {
    context.output.write_document(*instrument);
  } else {
    print_instrument(*instrument, context.out);
  }
  return kExitSuccess;
}

}  // namespace quorvane
