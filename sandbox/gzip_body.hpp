#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::sandbox {

// The text compressed in the gzip format, or none when zlib fails.
std::optional<std::string> gzip_compress(std::string_view text);

// Whether an Accept-Encoding value admits gzip (named, and not with q=0).
bool accepts_gzip(std::string_view accept_encoding);

}  // namespace quorvane::sandbox
