/*
 * Compresses reply bodies with zlib and decides from an Accept-Encoding value whether the client
 * takes gzip. The two functions share no state; the caller asks the second before it uses the
 * first.
 */
#include "gzip_body.hpp"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace quorvane::sandbox {

namespace {

constexpr int kGzipWindowBits = 15 + 16;  // 16 asks zlib for the gzip wrapper
constexpr int kMemoryLevel = 8;

// Drops whitespace everywhere, not just at the ends, so "GZIP ; Q=0.5" becomes "gzip;q=0.5".
std::string lower_trimmed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> gzip_compress(std::string_view text) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  // deflateBound gives the worst-case size for this stream's settings, wrapper included, so a
  // single deflate call with Z_FINISH can complete.
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Runs before the status check, so zlib's memory is released on failure too.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    return std::nullopt;
  }
  return out;
}

bool accepts_gzip(std::string_view accept_encoding) {
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    std::string item = lower_trimmed(accept_encoding.substr(0, comma));
    accept_encoding =
        comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    auto semicolon = item.find(';');
    if (item.substr(0, semicolon) != "gzip") {
      continue;
    }
    if (semicolon == std::string::npos) {
      return true;
    }
    std::string parameter = item.substr(semicolon + 1);
    if (!parameter.starts_with("q=")) {
      return true;
    }
    // Any non-zero digit means a weight above zero: "q=0.5" is accepted, "q=0" and "q=0.000" are
    // not. The first gzip entry decides.
    return std::any_of(parameter.begin() + 2, parameter.end(),
                       [](char c) { return c >= '1' && c <= '9'; });
  }
  return false;
}

}  // namespace quorvane::sandbox
