#pragma once

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// The fields of an open-order message after its identifier. Failures are
// left in the reader.
OpenOrder read_open_order(FieldReader& reader, int server_version);

}  // namespace tws
