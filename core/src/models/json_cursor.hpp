#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace quorvane {

// A forward reader over one JSON text, for reading long record lists without
// building a document of the whole list. It reads only what it can read
// exactly as parse_json_strict would (the same values, the same failures);
// whatever it cannot (an escape in a key, a number out of range, nesting near
// the depth limit) makes it fail, and the caller then reads the text with
// parse_json_strict. A failure is therefore never an error text of its own.
//
//   JsonCursor cursor(text);
//   if (cursor.enter('{')) { auto key = cursor.key(); ... cursor.leave('}'); }
class JsonCursor {
 public:
  // `depth`: how many arrays and objects enclose the text in its document.
  explicit JsonCursor(std::string_view text, std::size_t depth = 0) : text_(text), depth_(depth) {}

  // The next character after white space, or '\0' at the end.
  char peek();
  // Takes `c` (after white space) when it stands next.
  bool take(char c);
  // Takes an opening bracket and counts the level; false when another
  // character stands next or the level would pass the depth limit.
  bool enter(char bracket);
  // Takes a closing bracket and uncounts the level.
  bool leave(char bracket);
  // A member key without escapes, then its colon.
  std::optional<std::string_view> key();
  // The next value, read into a JSON value as parse_json_strict would read
  // it.
  bool value(nlohmann::json& out);
  // The next value when it is a string without escapes: its text, which is
  // then its value. Nothing for any other value.
  std::optional<std::string_view> plain_string();
  // Takes the next value when it is null.
  bool null();
  // Checks the next value as the strict parser would, repeated keys
  // included, and steps over it.
  bool skip_value();
  // Steps over the next value by its brackets and quotes only, without
  // checking it; for a value read again later. For an array, `elements`
  // receives the number of its elements.
  std::optional<std::string_view> value_extent(std::size_t* elements = nullptr);
  // True when only white space is left.
  bool at_end();

 private:
  enum class Escapes { Refused, Checked };
  // A string's text between its quotes; Refused: no escapes at all (the
  // text is then the value), Checked: escapes other than \u stepped over.
  std::optional<std::string_view> string_text(Escapes escapes);
  bool string_value(nlohmann::json& out);
  bool container(nlohmann::json& out, char open);
  bool number(nlohmann::json* out);
  bool literal(nlohmann::json* out);
  bool skip_container(char open);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

// The member keys of one object read so far, to find a repeated key without
// a document; a cursor reader falls back when it finds one.
class ObjectKeys {
 public:
  // False when the key came before, or when there is no room for more keys.
  bool add(std::string_view key);

 private:
  // Plain pointers and sizes: a record read starts one of these, and only
  // the first count_ entries are ever read.
  struct Key {
    const char* data;
    std::size_t size;
  };
  std::array<Key, 64> keys_;
  std::size_t count_ = 0;
};

}  // namespace quorvane
