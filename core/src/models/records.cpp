/*
 * Maps each short locate status to a string literal, which callers must not free.
 */
#include "models/records.hpp"

namespace quorvane {

const char* short_locate_status_name(ShortLocateStatus status) {
  switch (status) {
    case ShortLocateStatus::Pending:
      return "Pending";
    case ShortLocateStatus::Quoted:
      return "Quoted";
    case ShortLocateStatus::Accepted:
      return "Accepted";
    case ShortLocateStatus::Declined:
      return "Declined";
    case ShortLocateStatus::Expired:
      return "Expired";
    case ShortLocateStatus::Failed:
      return "Failed";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "Pending";
}

}  // namespace quorvane
