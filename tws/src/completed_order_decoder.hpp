#pragma once

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// The fields of a completed-order message after its identifier, into
// `order`, a default record. Failures are left in the reader.
void read_completed_order(FieldReader& reader, int server_version, CompletedOrder& order);

}  // namespace tws
