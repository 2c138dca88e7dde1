#include "dxtrade/push/listing_messages.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "models/json_cursor.hpp"
#include "models/json_fields.hpp"
#include "models/record_json.hpp"

namespace quorvane {

namespace {

// The envelope members this path reads, as their unread texts.
struct EnvelopeTexts {
  std::optional<std::string_view> type;
  std::optional<std::string_view> account_id;
  std::optional<std::string_view> body;
};

// The envelope's object form with every other member checked; nothing for
// the array form, a repeated key or anything unreadable.
std::optional<EnvelopeTexts> cut_envelope(std::string_view text) {
  JsonCursor cursor(text);
  if (!cursor.enter('{')) {
    return std::nullopt;
  }
  EnvelopeTexts texts;
  std::array<std::string_view, 8> others;
  std::size_t other_count = 0;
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
      if (slot != nullptr) {
        if (*slot || !(*slot = cursor.value_extent())) {
          return std::nullopt;
        }
        continue;
      }
      const auto others_end = others.begin() + static_cast<std::ptrdiff_t>(other_count);
      if (other_count == others.size() ||
          std::find(others.begin(), others_end, *key) != others_end || !cursor.skip_value()) {
        return std::nullopt;
      }
      others[other_count++] = *key;
    } while (cursor.take(','));
    if (!cursor.leave('}')) {
      return std::nullopt;
    }
  }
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

// Elements of the array text, counted by their extents, so that the list is
// allocated once at its size.
std::size_t count_elements(std::string_view array_text) {
  JsonCursor cursor(array_text, 1);
  std::size_t count = 0;
  if (!cursor.take('[') || cursor.take(']')) {
    return 0;
  }
  do {
    if (!cursor.value_extent()) {
      return count;
    }
    ++count;
  } while (cursor.take(','));
  return count;
}

template <typename T>
std::optional<std::vector<T>> read_body(std::string_view text) {
  std::vector<T> records;
  records.reserve(count_elements(text));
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
  const bool orders = *type == "ORDERS";
  if (!orders && *type != "POSITIONS") {
    return std::nullopt;
  }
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
    auto records = read_body<Order>(*texts->body);
    if (!records) {
      return std::nullopt;
    }
    return orders_message(std::move(account), std::move(*records));
  }
  auto records = read_body<Position>(*texts->body);
  if (!records) {
    return std::nullopt;
  }
  return push::Positions{std::move(account), std::move(*records)};
}

}  // namespace quorvane
