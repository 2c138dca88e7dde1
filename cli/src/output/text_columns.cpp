/*
 * Pads, formats and escapes single cells, and builds whole tables from them. Both alignments and
 * the table widths measure text with char_count, so columns line up by code points even where byte
 * lengths differ.
 */
#include "output/text_columns.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "text/terminal_text.hpp"

namespace quorvane {

namespace {

// The comparison comes before the subtraction because the sizes are unsigned: 3 - 5 would wrap to
// a huge count.
std::string padding(std::string_view text, std::size_t width) {
  const std::size_t length = char_count(text);
  return std::string(length < width ? width - length : 0, ' ');
}

}  // namespace

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", bytes C3 A9, counts
    // as one.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

std::string align_left(std::string_view text, std::size_t width) {
  return std::string(text) + padding(text, width);
}

std::string align_right(std::string_view text, std::size_t width) {
  return padding(text, width) + std::string(text);
}

// NaN is caught first for one fixed spelling; otherwise 2.5 with two decimals gives "2.50".
std::string fixed(std::optional<double> value, int decimals) {
  const double number = value.value_or(0.0);
  if (std::isnan(number)) {
    return "NaN";
  }
  return fmt::format("{:.{}f}", number, decimals);
}

std::string text_or_unknown(const std::optional<std::string>& text) {
  return text ? terminal_text(*text) : std::string("?");
}

std::string text_or_unknown(const OptionalText& text) {
  return terminal_text(text.value_or("?"));
}

}  // namespace quorvane

namespace quorvane {

namespace {

std::string table_line(const std::vector<std::string>& cells,
                       const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    const bool last = column + 1 == cells.size();
    line += last ? cells[column] : align_left(cells[column], widths[column]) + "  ";
  }
  return line + "\n";
}

}  // namespace

std::string text_table(const std::vector<std::string>& headers,
                       const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const std::string& header : headers) {
    widths.push_back(char_count(header));
  }
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], char_count(row[column]));
    }
  }
  std::size_t rule = 0;
  for (std::size_t column = 0; column < widths.size(); ++column) {
    // Two spaces separate columns, none precede the first: widths 6, 3 and 8 give 6 + 2 + 3 + 2 +
    // 8 = 21.
    rule += (column > 0 ? 2 : 0) + widths[column];
  }
  std::string table = table_line(headers, widths) + std::string(rule, '-') + "\n";
  for (const auto& row : rows) {
    table += table_line(row, widths);
  }
  return table;
}

}  // namespace quorvane
