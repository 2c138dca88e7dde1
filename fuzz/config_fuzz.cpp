// Arbitrary bytes as the text of a configuration file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static_cast<void>(quorvane::read_config_document(text));
  return 0;
}
