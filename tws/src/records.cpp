#include "tws/records.hpp"

namespace tws {

bool is_informational(int code) {
  // 1100-1102: connectivity lost and restored; 2100-2199: warnings such as the
  // market-data farm notices 2103-2106, 2157 and 2158.
  return (code >= 1100 && code <= 1102) || (code >= 2100 && code <= 2199);
}

}  // namespace tws
