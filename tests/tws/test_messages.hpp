#pragma once

// Gateway messages written out field by field, as they travel.

#include <initializer_list>
#include <string>
#include <string_view>

#include "tws/wire.hpp"

namespace tws::testing {

// The unset sentinels as a gateway writes them.
inline constexpr std::string_view kMaxInt = "2147483647";
inline constexpr std::string_view kMaxDouble = kUnsetDoubleText;

inline void add_fields(FieldWriter& w, std::initializer_list<std::string_view> fields) {
  for (std::string_view field : fields) {
    w.add(field);
  }
}

inline FieldWriter message(std::initializer_list<std::string_view> fields) {
  FieldWriter w;
  add_fields(w, fields);
  return w;
}

inline FieldWriter position_message(std::string_view account, std::string_view quantity,
                                    std::string_view avg_cost) {
  return message({"61", "3", account, "265598", "AAPL", "STK", "", "0", "", "", "NASDAQ", "USD",
                  "AAPL", "NMS", quantity, avg_cost});
}

}  // namespace tws::testing
