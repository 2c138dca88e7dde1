#pragma once

#include <string>

namespace quorvane::sandbox {

// Lower-case hex text of byte_count random bytes from OpenSSL's generator.
std::string random_hex(std::size_t byte_count);

}  // namespace quorvane::sandbox
