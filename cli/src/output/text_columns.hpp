#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/optional_text.hpp"

// Pieces of the text tables: widths count characters (code points of UTF-8),
// not bytes and not terminal columns; a longer value is printed whole and
// pushes the rest of its line to the right.
namespace quorvane {

std::size_t char_count(std::string_view text);

std::string align_left(std::string_view text, std::size_t width);
std::string align_right(std::string_view text, std::size_t width);

// A number with a fixed count of decimals; absent values print as 0.
std::string fixed(std::optional<double> value, int decimals);

// The text as a terminal may show it (control characters escaped), or "?"
// when it is absent.
std::string text_or_unknown(const std::optional<std::string>& text);
std::string text_or_unknown(const OptionalText& text);

}  // namespace quorvane

namespace quorvane {

// A table of left-aligned columns as wide as their widest cell: the header
// line, a rule as wide as the table, one line per row; columns are two
// spaces apart. The last
// column is not padded.
std::string text_table(const std::vector<std::string>& headers,
                       const std::vector<std::vector<std::string>>& rows);

}  // namespace quorvane
