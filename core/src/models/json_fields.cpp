/*
 * Converts single JSON values into typed record fields. In the checked kinds a helper tests the
 * JSON type, then either stores the value or writes an error text and returns false; null leaves
 * the target of an optional kind as it was. The cursor readers aim at the same result without an
 * error text, so their false only means that the value must be read from parsed JSON instead. A
 * failed read may leave its target partly filled, so the record has to be dropped, as read_record
 * does.
 */
#include "models/json_fields.hpp"

#include <fmt/format.h>

#include <limits>

namespace quorvane::json_fields {
namespace {

// Compact JSON text; invalid UTF-8 in a string is replaced rather than thrown on.
std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// How an unexpected value is named in errors.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", compact(value));
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", compact(value));
    case Json::value_t::string:
      // The compact text brings its own quotes and escapes, so no backticks are put around it.
      return fmt::format("string {}", compact(value));
    // Containers are named by kind only, so a large one cannot swell the error text.
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

bool read_string(const Json& value, std::string& out, std::string& error) {
  if (!value.is_string()) {
    error = invalid_type(value, "a string");
    return false;
  }
  out = value.get_ref<const Json::string_t&>();
  return true;
}

bool read_number(const Json& value, double& out, std::string& error) {
  if (!value.is_number()) {
    error = invalid_type(value, "f64");
    return false;
  }
  out = value.get<double>();
  return true;
}

// Integers only: a number written with a fraction or exponent is a float
// even when its value is whole.
template <typename I>
bool read_integer(const Json& value, I& out, std::string& error, std::string_view expected) {
  // is_number_integer holds for unsigned values too. They are kept out here and compared in their
  // own type below, since a large one would not survive the conversion to signed.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto number = value.get<Json::number_integer_t>();
    if (number < std::numeric_limits<I>::min() || number > std::numeric_limits<I>::max()) {
      error = invalid_value(value, expected);
      return false;
    }
    out = static_cast<I>(number);
    return true;
  }
  if (value.is_number_unsigned()) {
    const auto number = value.get<Json::number_unsigned_t>();
    // Both sides are unsigned 64 bits here. For i32, 3000000000 is above 2147483647 and is
    // reported as an invalid value, not as an invalid type.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      error = invalid_value(value, expected);
      return false;
    }
    out = static_cast<I>(number);
    return true;
  }
  error = invalid_type(value, expected);
  return false;
}

// Either form of an optional text: a std::optional<std::string> or an
// OptionalText.
template <typename Target>
bool read_optional_string(const Json& value, Target& out, std::string& error) {
  if (value.is_null()) {
    return true;
  }
  // Read into a local text first, so that a failed read leaves the target as it was.
  std::string text;
  if (!read_string(value, text, error)) {
    return false;
  }
  out = std::move(text);
  return true;
}

template <typename Target>
void read_text_or_number(const Json& value, Target& out) {
  // Without this test null would become an empty text, since that is what json_as_text returns for
  // it.
  if (!value.is_null()) {
    out = json_as_text(value);
  }
}

}  // namespace

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(value), expected);
}

std::string missing_field(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string json_as_text(const Json& value) {
  if (value.is_null()) {
    return {};
  }
  if (value.is_string()) {
    return value.get_ref<const Json::string_t&>();
  }
  // The digits compact() would write, without a serializer for each id.
  if (value.is_number_unsigned()) {
    return fmt::format_int(value.get<std::uint64_t>()).str();
  }
  // Has to come after the unsigned test, because is_number_integer holds for both:
  // 18446744073709551615 taken as signed 64 bits would print as -1.
  if (value.is_number_integer()) {
    return fmt::format_int(value.get<std::int64_t>()).str();
  }
  // A float is written from its value, not from its source text, so 1.50 becomes 1.5.
  return compact(value);
}

bool OptText::read(const Json& value, std::optional<std::string>& out, std::string& error) {
  return read_optional_string(value, out, error);
}

bool OptText::read(const Json& value, OptionalText& out, std::string& error) {
  return read_optional_string(value, out, error);
}

bool OptText::read_text(JsonCursor& cursor, OptionalText& out) {
  // When something other than null stands next, at most white space is skipped, so the string can
  // still be read afterwards.
  if (cursor.null()) {
    return true;
  }
  const auto text = cursor.plain_string();
  // A value of another type, an escape and invalid UTF-8 all end here alike. Only a read of the
  // parsed value can tell a real error from a string that merely needs unescaping.
  if (!text) {
    return false;
  }
  out.emplace(*text);
  return true;
}

bool Text::read(const Json& value, std::string& out, std::string& error) {
  return read_string(value, out, error);
}

bool OptNumber::read(const Json& value, std::optional<double>& out, std::string& error) {
  // The emplace comes before the type check, so a failed read leaves 0 in the target instead of an
  // absent value. The optional integer and list kinds work the same way.
  return value.is_null() || read_number(value, out.emplace(), error);
}

bool Number::read(const Json& value, double& out, std::string& error) {
  return read_number(value, out, error);
}

bool OptInteger::read(const Json& value, std::optional<std::int64_t>& out, std::string& error) {
  return value.is_null() || read_integer(value, out.emplace(), error, "i64");
}

bool Integer::read(const Json& value, std::int64_t& out, std::string& error) {
  return read_integer(value, out, error, "i64");
}

bool OptSmallInteger::read(const Json& value, std::optional<std::int32_t>& out,
                           std::string& error) {
  // The range follows from the 32-bit target type; the name passed along only appears in error
  // texts.
  return value.is_null() || read_integer(value, out.emplace(), error, "i32");
}

bool OptBoolean::read(const Json& value, std::optional<bool>& out, std::string& error) {
  if (value.is_null()) {
    return true;
  }
  if (!value.is_boolean()) {
    error = invalid_type(value, "a boolean");
    return false;
  }
  out = value.get<bool>();
  return true;
}

bool OptTextList::read(const Json& value, std::optional<std::vector<std::string>>& out,
                       std::string& error) {
  // An empty array gives a list that is present but empty, while null leaves it absent.
  return value.is_null() || read_array_of(value, out.emplace(), error, read_string);
}

bool TextList::read(const Json& value, std::vector<std::string>& out, std::string& error) {
  return read_array_of(value, out, error, read_string);
}

bool OptTextMap::read(const Json& value, std::optional<std::map<std::string, std::string>>& out,
                      std::string& error) {
  if (value.is_null()) {
    return true;
  }
  if (!value.is_object()) {
    error = invalid_type(value, "a map");
    return false;
  }
  auto& map = out.emplace();
  for (const auto& [key, element] : value.get_ref<const Json::object_t&>()) {
    // Object members come sorted by key, so the end of the map is the right place for each new one
    // and no search is needed. The text is inserted empty and then read in place.
    if (!read_string(element, map.emplace_hint(map.end(), key, std::string())->second, error)) {
      return false;
    }
  }
  return true;
}

bool OptRawJson::read(const Json& value, std::optional<RawJson>& out, std::string&) {
  if (!value.is_null()) {
    // The text is written anew from the parsed value: the white space of the source is gone and
    // object members stand in key order.
    out = RawJson{compact(value)};
  }
  return true;
}

bool AnyJson::read(const Json& value, Json& out, std::string&) {
  out = value;
  return true;
}

bool LenientNumber::read(const Json& value, std::optional<double>& out, std::string&) {
  // A number sent as a string, such as "12.5", is not converted; the target stays as it was and
  // the read still succeeds.
  if (value.is_number()) {
    out = value.get<double>();
  }
  return true;
}

bool TextOrNumber::read(const Json& value, std::optional<std::string>& out, std::string&) {
  read_text_or_number(value, out);
  return true;
}

bool TextOrNumber::read(const Json& value, OptionalText& out, std::string&) {
  read_text_or_number(value, out);
  return true;
}

bool TextOrNumber::read_text(JsonCursor& cursor, OptionalText& out) {
  // A string is taken straight from the text without building a JSON value. One with an escape
  // fails there and is not tried again below, since the cursor has already moved into it.
  if (cursor.peek() == '"') {
    return OptText::read_text(cursor, out);
  }
  Json value;
  std::string error;
  // The error text can be ignored: once the cursor has delivered the value, this read accepts
  // whatever it is.
  return cursor.value(value) && read(value, out, error);
}

}  // namespace quorvane::json_fields
