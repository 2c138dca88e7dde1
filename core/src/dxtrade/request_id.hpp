#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// A random version-4 UUID written 8-4-4-4-12 in lower-case hex.
std::string random_uuid_v4();

// "gwt-uid-{n}-{suffix}" as the web client numbers its requests: n is a
// fresh random version-4 UUID, read as a 128-bit big-endian number, modulo
// 9000 plus 1000, so always four digits.
std::string make_request_id(std::string_view suffix);

}  // namespace quorvane
