/*
 * Reads order and position lists in two passes over the same text. cut_envelope first finds where
 * the type, account and body values lie, without building them; read_listing_message then decodes
 * the two small values and read_body turns the body directly into records. Whatever fails along
 * the way gives nothing instead of an error, and no partial list gets out.
 */
#include "dxtrade/push/listing_messages.hpp"

#include <utility>

#include "models/json_cursor.hpp"
#include "models/json_fields.hpp"
#include "models/record_json.hpp"
#include "models/record_room.hpp"

namespace quorvane {

namespace {

// The envelope members this path reads, as their unread texts.
struct EnvelopeTexts {
  // These are views into the message text and must not outlive it. An empty slot means that its
  // key has not been met yet.
  std::optional<std::string_view> type;
  std::optional<std::string_view> account_id;
  std::optional<std::string_view> body;
  std::size_t body_elements = 0;  // when the body is an array
};

// The envelope's object form with every other member checked; nothing for
// the array form, a repeated key or anything unreadable.
std::optional<EnvelopeTexts> cut_envelope(std::string_view text) {
  JsonCursor cursor(text);
  if (!cursor.enter('{')) {
    return std::nullopt;
  }
  EnvelopeTexts texts;
  ObjectKeys others;
  if (!cursor.leave('}')) {
    do {
      const auto key = cursor.key();
      if (!key) {
        return std::nullopt;
      }
      std::optional<std::string_view>* slot = *key == "type"        ? &texts.type
                                              : *key == "accountId" ? &texts.account_id
                                              : *key == "body"      ? &texts.body
                                                                    : nullptr;
      // Members that are not kept are still walked through, so a repeated key or broken JSON there
      // refuses the message as well. For the kept ones, a slot already filled means a repeated
      // key; the element count is asked for the body only.
      if (slot == nullptr) {
        if (!others.add(*key) || !cursor.skip_value()) {
          return std::nullopt;
        }
      } else if (*slot || !(*slot = cursor.value_extent(slot == &texts.body ? &texts.body_elements
                                                                            : nullptr))) {
        return std::nullopt;
      }
    } while (cursor.take(','));
    if (!cursor.leave('}')) {
      return std::nullopt;
    }
  }
  // Text after the closing brace refuses the message too.
  if (!cursor.at_end()) {
    return std::nullopt;
  }
  return texts;
}

// One member value read whole; `depth` 1: inside the envelope object.
std::optional<nlohmann::json> read_member(std::string_view text) {
  JsonCursor cursor(text, 1);
  nlohmann::json value;
  if (!cursor.value(value) || !cursor.at_end()) {
    return std::nullopt;
  }
  return value;
}

template <typename T>
std::optional<std::vector<T>> read_body(std::string_view text, std::size_t elements) {
  std::vector<T> records;
  // The count from the first pass lets room be set aside before the records are read, sparing
  // regrowth on long lists.
  reserve_records(records, elements);
  JsonCursor cursor(text, 1);
  if (!json_fields::read_list_text(cursor, records) || !cursor.at_end()) {
    return std::nullopt;
  }
  return records;
}

}  // namespace

std::optional<PushMessage> read_listing_message(std::string_view text) {
  const auto texts = cut_envelope(text);
  if (!texts || !texts->type || !texts->body) {
    return std::nullopt;
  }
  const auto type = read_member(*texts->type);
  if (!type || !type->is_string()) {
    return std::nullopt;
  }
  // Settled before the body is decoded, so a message of another type costs little more than the
  // envelope pass.
  const bool orders = *type == "ORDERS";
  if (!orders && *type != "POSITIONS") {
    return std::nullopt;
  }
  // Without an accountId this stays JSON null and goes through json_as_text just as an explicit
  // null does.
  nlohmann::json account_id;
  if (texts->account_id) {
    auto read = read_member(*texts->account_id);
    if (!read) {
      return std::nullopt;
    }
    account_id = std::move(*read);
  }
  std::string account = json_fields::json_as_text(account_id);
  if (orders) {
    auto records = read_body<Order>(*texts->body, texts->body_elements);
    if (!records) {
      return std::nullopt;
    }
    return orders_message(std::move(account), std::move(*records));
  }
  auto records = read_body<Position>(*texts->body, texts->body_elements);
  if (!records) {
    return std::nullopt;
  }
  return push::Positions{std::move(account), std::move(*records)};
}

}  // namespace quorvane
