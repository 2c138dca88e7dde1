#pragma once

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// The fields of an open-order message after its identifier, into `order`, a
// default record. Failures are left in the reader.
void read_open_order(FieldReader& reader, int server_version, OpenOrder& order);

}  // namespace tws
