#pragma once

#include <string>

namespace quorvane::sandbox {

// Lower-case hex text of byte_count random bytes from OpenSSL's generator.
std::string random_hex(std::size_t byte_count);

// A random version-4 UUID in the 8-4-4-4-12 form, lower case.
std::string random_uuid();

}  // namespace quorvane::sandbox
