#pragma once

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
  // The next value, read into a JSON value; containers go through
  // parse_json_strict.
  bool value(nlohmann::json& out);
  // Checks the next value as the strict parser would, repeated keys
  // included, and steps over it.
  bool skip_value();
  // Steps over the next value by its brackets and quotes only, without
  // checking it; for a value read again later.
  std::optional<std::string_view> value_extent();
  // True when only white space is left.
  bool at_end();

 private:
  std::optional<std::string_view> plain_string();
  bool string_value(nlohmann::json& out);
  bool number(nlohmann::json* out);
  bool literal(nlohmann::json* out);
  bool skip_string();
  bool skip_container(char open);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace quorvane
