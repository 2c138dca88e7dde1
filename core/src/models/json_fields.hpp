#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "broker/result.hpp"
#include "models/json_cursor.hpp"
#include "models/records.hpp"

// Reading records from parsed JSON values by a table of fields per record.
// A record reader accepts the object form (keys matched exactly, undeclared
// keys ignored, an absent key leaves the field's default) and the array form
// (values in table order, missing trailing values leave the defaults, more
// values than fields fail). Readers report failure as false plus an error
// text, so the hot path carries no exceptions and no Result per field.
namespace quorvane::json_fields {

using Json = nlohmann::json;

// "invalid type: string \"x\", expected f64" and its kin.
std::string invalid_type(const Json& value, std::string_view expected);
// "invalid value: integer `3000000000`, expected i32".
std::string invalid_value(const Json& value, std::string_view expected);
std::string missing_field(std::string_view key);
std::string invalid_length(std::size_t length, std::string_view expected);

// Value kinds. Each reads one JSON value into its target and fails with the
// reader's error text; a JSON null counts as absent for the optional kinds.
struct OptText {
  static bool read(const Json& value, std::optional<std::string>& out, std::string& error);
  static bool read(const Json& value, OptionalText& out, std::string& error);
  static bool read_text(JsonCursor& cursor, OptionalText& out);
};
// A string, required to be one (null fails); the default is the empty text.
struct Text {
  static bool read(const Json& value, std::string& out, std::string& error);
};
// Any number as a float.
struct OptNumber {
  static bool read(const Json& value, std::optional<double>& out, std::string& error);
};
struct Number {
  static bool read(const Json& value, double& out, std::string& error);
};
// An integer in signed 64 bits; a fraction or exponent fails.
struct OptInteger {
  static bool read(const Json& value, std::optional<std::int64_t>& out, std::string& error);
};
struct Integer {
  static bool read(const Json& value, std::int64_t& out, std::string& error);
};
// An integer in signed 32 bits.
struct OptSmallInteger {
  static bool read(const Json& value, std::optional<std::int32_t>& out, std::string& error);
};
struct OptBoolean {
  static bool read(const Json& value, std::optional<bool>& out, std::string& error);
};
struct OptTextList {
  static bool read(const Json& value, std::optional<std::vector<std::string>>& out,
                   std::string& error);
};
// An array of strings, required to be one (null fails); the default is empty.
struct TextList {
  static bool read(const Json& value, std::vector<std::string>& out, std::string& error);
};
struct OptTextMap {
  static bool read(const Json& value, std::optional<std::map<std::string, std::string>>& out,
                   std::string& error);
};
// Any value kept as its compact JSON text.
struct OptRawJson {
  static bool read(const Json& value, std::optional<RawJson>& out, std::string& error);
};
// Any value kept as it is, null included.
struct AnyJson {
  static bool read(const Json& value, Json& out, std::string& error);
};
// Any number as a float; every other value is absent, never an error.
struct LenientNumber {
  static bool read(const Json& value, std::optional<double>& out, std::string& error);
};
// A string as it is; any other value as its compact JSON text.
struct TextOrNumber {
  static bool read(const Json& value, std::optional<std::string>& out, std::string& error);
  static bool read(const Json& value, OptionalText& out, std::string& error);
  static bool read_text(JsonCursor& cursor, OptionalText& out);
};

// A string as it is, a number as its JSON text (an integer as its decimal
// digits), true, false, arrays and objects as their compact JSON text; null
// gives the empty text.
std::string json_as_text(const Json& value);

// A record at the cursor: by the read_text_into overload of its type where it
// has one, else through a JSON value of it; false where that reading would
// differ from read_into's or fail.
template <typename T>
bool read_record_text(JsonCursor& cursor, T& out) {
  if constexpr (requires { read_text_into(cursor, out); }) {
    return read_text_into(cursor, out);
  } else {
    Json value;
    std::string error;
    return cursor.value(value) && read_into(value, out, error);
  }
}

// A nested record, read by the read_into overload of its type.
template <typename T>
struct OptRecord {
  static bool read(const Json& value, std::optional<T>& out, std::string& error) {
    if (value.is_null()) {
      return true;
    }
    return read_into(value, out.emplace(), error);
  }
  static bool read_text(JsonCursor& cursor, std::optional<T>& out) {
    if (cursor.null()) {
      return true;
    }
    return read_record_text(cursor, out.emplace());
  }
};

// A JSON array read element by element; one failing element fails the list.
template <typename T, typename ReadElement>
bool read_array_of(const Json& value, std::vector<T>& out, std::string& error,
                   ReadElement read_element) {
  if (!value.is_array()) {
    error = invalid_type(value, "a sequence");
    return false;
  }
  const auto& elements = value.get_ref<const Json::array_t&>();
  out.reserve(elements.size());
  for (const Json& element : elements) {
    if (!read_element(element, out.emplace_back(), error)) {
      return false;
    }
  }
  return true;
}

// A JSON array of records, each read by the read_into overload of its type.
template <typename T>
bool read_list(const Json& value, std::vector<T>& out, std::string& error) {
  return read_array_of(value, out, error, [](const Json& element, T& record, std::string& e) {
    return read_into(element, record, e);
  });
}

// The record list at the cursor, read record by record; false where the
// cursor cannot read it as read_list would.
template <typename T>
bool read_list_text(JsonCursor& cursor, std::vector<T>& out) {
  if (!cursor.enter('[')) {
    return false;
  }
  if (cursor.leave(']')) {
    return true;
  }
  do {
    if (!read_record_text(cursor, out.emplace_back())) {
      return false;
    }
  } while (cursor.take(','));
  return cursor.leave(']');
}

template <typename T>
struct OptRecordList {
  static bool read(const Json& value, std::optional<std::vector<T>>& out, std::string& error) {
    if (value.is_null()) {
      return true;
    }
    return read_list(value, out.emplace(), error);
  }
  static bool read_text(JsonCursor& cursor, std::optional<std::vector<T>>& out) {
    if (cursor.null()) {
      return true;
    }
    return read_list_text(cursor, out.emplace());
  }
};

// A list of records, required to be an array (null fails); the default is empty.
template <typename T>
struct RecordList {
  static bool read(const Json& value, std::vector<T>& out, std::string& error) {
    return read_list(value, out, error);
  }
};

enum class Presence { Optional, Required };

template <typename R>
struct Field {
  std::string_view key;
  bool (*read)(const Json& value, R& record, std::string& error);
  Presence presence;
  // The same from a cursor; false where the cursor cannot read the value
  // exactly as `read` would take it, or where `read` fails.
  bool (*read_text)(JsonCursor& cursor, R& record);
};

template <typename M>
struct MemberPointer;
template <typename C, typename T>
struct MemberPointer<T C::*> {
  using Record = C;
};

template <typename Kind, auto Member>
bool read_member(const Json& value, typename MemberPointer<decltype(Member)>::Record& record,
                 std::string& error) {
  return Kind::read(value, record.*Member, error);
}

// Kinds with their own cursor reading (nested records) use it; the others
// read the value at the cursor as a JSON value.
template <typename Kind, auto Member>
bool read_member_text(JsonCursor& cursor,
                      typename MemberPointer<decltype(Member)>::Record& record) {
  if constexpr (requires { Kind::read_text(cursor, record.*Member); }) {
    return Kind::read_text(cursor, record.*Member);
  } else {
    Json value;
    std::string error;
    return cursor.value(value) && Kind::read(value, record.*Member, error);
  }
}

// One table row: `field<OptText, &Order::account>("account")`.
template <typename Kind, auto Member>
constexpr Field<typename MemberPointer<decltype(Member)>::Record> field(
    std::string_view key, Presence presence = Presence::Optional) {
  return {key, &read_member<Kind, Member>, presence, &read_member_text<Kind, Member>};
}

// The table of one record in declaration order, which is its array order.
template <typename R, std::size_t N>
class RecordTable {
 public:
  static_assert(N <= 64, "required fields are tracked in one 64-bit mask");

  // `expecting` names the record in errors, e.g. "struct Order".
  constexpr RecordTable(std::string_view expecting, std::array<Field<R>, N> fields)
      : expecting_(expecting), fields_(fields) {
    for (std::size_t i = 0; i < N; ++i) {
      by_key_[i] = static_cast<std::uint8_t>(i);
    }
    std::sort(by_key_.begin(), by_key_.end(),
              [this](std::uint8_t a, std::uint8_t b) { return fields_[a].key < fields_[b].key; });
  }

  bool read(const Json& value, R& out, std::string& error) const {
    if (value.is_object()) {
      return read_object(value.get_ref<const Json::object_t&>(), out, error);
    }
    if (value.is_array()) {
      return read_array(value.get_ref<const Json::array_t&>(), out, error);
    }
    error = invalid_type(value, expecting_);
    return false;
  }

  // The object form at the cursor, read without a document of it: the same
  // record as `read` gives, or false where the cursor cannot read it so (the
  // array form among them) or `read` would fail.
  bool read_text(JsonCursor& cursor, R& out) const {
    if (!cursor.enter('{')) {
      return false;
    }
    std::uint64_t seen = 0;
    ObjectKeys others;
    std::size_t walk = 0;
    if (!cursor.leave('}')) {
      do {
        const auto key = cursor.key();
        if (!key) {
          return false;
        }
        const auto row = row_of(*key, walk);
        if (row) {
          const std::uint64_t bit = std::uint64_t{1} << *row;
          if ((seen & bit) != 0 || !fields_[*row].read_text(cursor, out)) {
            return false;
          }
          seen |= bit;
        } else if (!others.add(*key) || !cursor.skip_value()) {
          return false;
        }
      } while (cursor.take(','));
      if (!cursor.leave('}')) {
        return false;
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (fields_[i].presence == Presence::Required && (seen & (std::uint64_t{1} << i)) == 0) {
        return false;
      }
    }
    return true;
  }

 private:
  // The row of `key`. Serializers that sort their keys are common, so the
  // few keys after the last one found (`walk`, a position in key order) are
  // tried before a search.
  std::optional<std::size_t> row_of(std::string_view key, std::size_t& walk) const {
    constexpr std::size_t kWalkLength = 3;
    for (std::size_t at = walk; at < std::min(N, walk + kWalkLength); ++at) {
      const int order = fields_[by_key_[at]].key.compare(key);
      if (order == 0) {
        walk = at + 1;
        return by_key_[at];
      }
      if (order > 0) {
        break;
      }
    }
    const auto found = std::lower_bound(
        by_key_.begin(), by_key_.end(), key,
        [this](std::uint8_t row, std::string_view wanted) { return fields_[row].key < wanted; });
    if (found == by_key_.end() || fields_[*found].key != key) {
      return std::nullopt;
    }
    walk = static_cast<std::size_t>(found - by_key_.begin()) + 1;
    return *found;
  }

  // Object members come sorted by key, so one merged walk of the members and
  // the key-sorted table matches every key without a lookup.
  bool read_object(const Json::object_t& members, R& out, std::string& error) const {
    std::uint64_t seen = 0;
    auto member = members.begin();
    std::size_t row = 0;
    while (member != members.end() && row < N) {
      const Field<R>& f = fields_[by_key_[row]];
      const int order = std::string_view(member->first).compare(f.key);
      if (order < 0) {
        ++member;
        continue;
      }
      if (order > 0) {
        ++row;
        continue;
      }
      if (!f.read(member->second, out, error)) {
        return false;
      }
      seen |= std::uint64_t{1} << by_key_[row];
      ++member;
      ++row;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (fields_[i].presence == Presence::Required && (seen & (std::uint64_t{1} << i)) == 0) {
        error = missing_field(fields_[i].key);
        return false;
      }
    }
    return true;
  }

  bool read_array(const Json::array_t& values, R& out, std::string& error) const {
    const bool too_short =
        std::any_of(fields_.begin() + std::min(values.size(), N), fields_.end(),
                    [](const Field<R>& f) { return f.presence == Presence::Required; });
    if (values.size() > N || too_short) {
      error = invalid_length(values.size(), expecting_with_length());
      return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!fields_[i].read(values[i], out, error)) {
        return false;
      }
    }
    return true;
  }

  std::string expecting_with_length() const {
    return std::string(expecting_) + " with " + std::to_string(N) + " elements";
  }

  std::string_view expecting_;
  std::array<Field<R>, N> fields_;
  std::array<std::uint8_t, N> by_key_{};
};

template <typename R, std::size_t N>
RecordTable(std::string_view, std::array<Field<R>, N>) -> RecordTable<R, N>;

}  // namespace quorvane::json_fields

namespace quorvane {

// Reads one record with the read_into overload of its type.
template <typename T>
Result<T> read_record(const nlohmann::json& value) {
  T record;
  std::string error;
  if (!read_into(value, record, error)) {
    return BrokerError::json(std::move(error));
  }
  return record;
}

// Reads a JSON array of records; one failing element fails the whole list.
template <typename T>
Result<std::vector<T>> read_records(const nlohmann::json& value) {
  std::vector<T> records;
  std::string error;
  if (!json_fields::read_list(value, records, error)) {
    return BrokerError::json(std::move(error));
  }
  return records;
}

}  // namespace quorvane
