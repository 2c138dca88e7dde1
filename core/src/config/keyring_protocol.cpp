/*
 * Turns lists of strings into length-prefixed text and back, so a field may itself hold commas,
 * colons or zero bytes.
 */
#include "config/keyring_protocol.hpp"

#include <charconv>

namespace quorvane {

std::string encode_fields(const std::vector<std::string>& fields) {
  std::string text;
  for (const std::string& field : fields) {
    text += std::to_string(field.size());
    text += ':';
    text += field;
    text += ',';
  }
  return text;
}

std::optional<std::vector<std::string>> decode_fields(std::string_view text) {
  std::vector<std::string> fields;
  while (!text.empty()) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    const auto digits = static_cast<std::size_t>(end - text.data());
    // Testing digits against the size first keeps *end inside the text.
    if (error != std::errc() || digits == 0 || digits >= text.size() || *end != ':') {
      return std::nullopt;
    }
    text.remove_prefix(digits + 1);
    // For "5:hello," the rest is now "hello,": 5 is below 6 and text[5] is the comma.
    if (length >= text.size() || text[length] != ',') {
      return std::nullopt;
    }
    fields.emplace_back(text.substr(0, length));
    text.remove_prefix(length + 1);
  }
  return fields;
}

}  // namespace quorvane
