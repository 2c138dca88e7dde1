#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// "gwt-uid-{n}-{suffix}" as the web client numbers its requests: n is a
// fresh random version-4 UUID, read as a 128-bit big-endian number, modulo
// 9000 plus 1000, so always four digits.
std::string make_request_id(std::string_view suffix);

}  // namespace quorvane
