// Arbitrary bytes as the body of a platform reply, read as the requests read
// it: the strict JSON parse, then the record reader of the reply. The first
// byte picks the reply: the symbol search or the instrument details.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dxtrade/suggest_records.hpp"
#include "models/json_fields.hpp"
#include "models/record_json.hpp"
#include "models/strict_json.hpp"

namespace {

void read_suggest_reply(const nlohmann::json& body) {
  const auto reply = quorvane::read_record<quorvane::SuggestResponse>(body);
  if (!reply) {
    return;
  }
  for (const quorvane::DxTradeSuggest& suggest : reply->suggests) {
    static_cast<void>(quorvane::to_symbol_match(suggest));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto body = quorvane::parse_json_strict(text);
  if (!body) {
    return 0;
  }
  if (data[0] % 2 == 0) {
    read_suggest_reply(*body);
  } else {
    static_cast<void>(quorvane::read_record<quorvane::Instrument>(*body));
  }
  return 0;
}
