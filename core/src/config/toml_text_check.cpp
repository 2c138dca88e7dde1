#include "config/toml_text_check.hpp"

#include <vector>

namespace quorvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_ascii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// What may start at the next character that is not blank.
enum class Expect {
  Key,    // a key: a quote starts a quoted key
  Value,  // a value: a quote starts a string, '[' an array, '{' an inline table
  Other,  // anything else; a quote here is no string to the library either
};

// Walks the text as the TOML grammar splits it into strings, comments and
// the rest: a quote starts a string only where a key or a value may start.
// Elsewhere the library reads through quotes, in a bare value such as
// `1"é"` up to the next blank, comma, bracket or '#', and tests what it
// meets for white space; this scan skips bare values the same way.
class TomlTextScan {
 public:
  explicit TomlTextScan(std::string_view text) : text_(text) {
    if (text_.starts_with(kByteOrderMark)) {
      at_ = kByteOrderMark.size();
      line_start_ = at_;
    }
  }

  std::optional<UnsafeTomlCharacter> run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (!is_ascii(c)) {
        return outside_strings();
      }
      if (is_blank(c)) {
        advance();
      } else if (c == '#') {
        skip_comment();
      } else if (c == '"' || c == '\'') {
        if (auto unsafe = on_quote()) {
          return unsafe;
        }
      } else if (c == '\n') {
        on_line_break();
      } else if (expect_ == Expect::Value) {
        if (auto unsafe = on_value_start(c)) {
          return unsafe;
        }
      } else {
        on_structure(c);
      }
    }
    return std::nullopt;
  }

 private:
  bool starts_with(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }
  char innermost() const { return nesting_.empty() ? '\0' : nesting_.back(); }

  void advance(std::size_t count = 1) {
    for (std::size_t i = 0; i < count && at_ < text_.size(); ++i) {
      if (text_[at_++] == '\n') {
        ++line_;
        line_start_ = at_;
      }
    }
  }

  UnsafeTomlCharacter found(std::string problem) const {
    std::size_t column = 1;
    for (std::size_t i = line_start_; i < at_; ++i) {
      // UTF-8 continuation bytes do not start a character.
      column += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    return {std::move(problem), line_, column};
  }

  UnsafeTomlCharacter outside_strings() const {
    return found("characters beyond ASCII belong inside strings or comments");
  }

  void expect(Expect next) {
    expect_ = next;
    if (next == Expect::Key) {
      in_key_ = true;
    }
  }

  void on_line_break() {
    advance();
    if (nesting_.empty()) {
      in_header_ = false;
      expect(Expect::Key);
    } else if (innermost() == '{') {
      expect(Expect::Other);
    }
  }

  std::optional<UnsafeTomlCharacter> on_quote() {
    if (expect_ == Expect::Other) {
      advance();
      return std::nullopt;
    }
    expect(Expect::Other);
    if (starts_with("\"\"\"")) {
      return skip_multi_line_basic_string();
    }
    if (starts_with("'''")) {
      skip_multi_line_literal_string();
    } else if (text_[at_] == '"') {
      skip_basic_string();
    } else {
      skip_literal_string();
    }
    return std::nullopt;
  }

  std::optional<UnsafeTomlCharacter> on_value_start(char c) {
    if (c == '[' || c == '{') {
      advance();
      nesting_.push_back(c);
      expect(c == '[' ? Expect::Value : Expect::Key);
      return std::nullopt;
    }
    if (c == ']' && innermost() == '[') {
      advance();
      nesting_.pop_back();
      expect(Expect::Other);
      return std::nullopt;
    }
    // A bare value: a number, date, boolean or a mistake.
    constexpr std::string_view kValueEnd = " \t\r\n]},#";
    while (at_ < text_.size() && kValueEnd.find(text_[at_]) == std::string_view::npos) {
      if (!is_ascii(text_[at_])) {
        return outside_strings();
      }
      advance();
    }
    expect(Expect::Other);
    return std::nullopt;
  }

  void on_structure(char c) {
    const bool key_start = expect_ == Expect::Key;
    advance();
    if (c == '[' && key_start && nesting_.empty() && !in_header_) {
      in_header_ = true;
      if (at_ < text_.size() && text_[at_] == '[') {
        advance();
      }
      expect(Expect::Key);
    } else if (c == '=' && !in_header_) {
      in_key_ = false;
      expect(Expect::Value);
    } else if (c == '.' && in_key_ && !key_start) {
      expect(Expect::Key);
    } else if (c == ',' && innermost() == '[') {
      expect(Expect::Value);
    } else if (c == ',' && innermost() == '{') {
      expect(Expect::Key);
    } else if ((c == ']' && innermost() == '[') || (c == '}' && innermost() == '{')) {
      nesting_.pop_back();
      in_key_ = false;
      expect(Expect::Other);
    } else {
      expect(Expect::Other);
    }
  }

  void skip_comment() {
    while (at_ < text_.size() && text_[at_] != '\n') {
      advance();
    }
  }

  // A single-line string ends at its closing quote or, unterminated, at the
  // end of the line, where the library reports it.
  void skip_basic_string() {
    advance();
    while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n') {
      advance(text_[at_] == '\\' ? 2 : 1);
    }
    advance();
  }

  void skip_literal_string() {
    advance();
    while (at_ < text_.size() && text_[at_] != '\'' && text_[at_] != '\n') {
      advance();
    }
    advance();
  }

  // Up to two quotes may stand right before the closing three.
  void skip_closing_quotes(char quote) {
    advance(3);
    for (int extra = 0; extra < 2 && at_ < text_.size() && text_[at_] == quote; ++extra) {
      advance();
    }
  }

  void skip_multi_line_literal_string() {
    advance(3);
    while (at_ < text_.size() && !starts_with("'''")) {
      advance();
    }
    skip_closing_quotes('\'');
  }

  std::optional<UnsafeTomlCharacter> skip_multi_line_basic_string() {
    advance(3);
    while (at_ < text_.size() && !starts_with("\"\"\"")) {
      if (text_[at_] != '\\') {
        advance();
      } else if (auto unsafe = skip_backslash()) {
        return unsafe;
      }
    }
    skip_closing_quotes('"');
    return std::nullopt;
  }

  // The library tests the character after a backslash for white space; on
  // blanks it skips them and tests each, and after a line break it skips
  // white space and line breaks, testing the first character past them.
  std::optional<UnsafeTomlCharacter> skip_backslash() {
    advance();
    const std::size_t escaped = at_;
    skip_while(" \t");
    const bool blanks = at_ > escaped;
    if (starts_with("\n") || starts_with("\r\n")) {
      skip_while(" \t\r\n");
    } else if (!blanks && at_ < text_.size() && is_ascii(text_[at_])) {
      advance();  // the escaped character
      return std::nullopt;
    }
    if (at_ < text_.size() && !is_ascii(text_[at_])) {
      return found(
          "a character beyond ASCII after a backslash in a multi-line string; write it as an "
          "escape (\\uXXXX)");
    }
    return std::nullopt;
  }

  void skip_while(std::string_view characters) {
    while (at_ < text_.size() && characters.find(text_[at_]) != std::string_view::npos) {
      advance();
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  Expect expect_ = Expect::Key;
  bool in_key_ = true;
  bool in_header_ = false;
  // The open arrays ('[') and inline tables ('{') of the current value.
  std::vector<char> nesting_;
};

}  // namespace

std::optional<UnsafeTomlCharacter> find_unsafe_toml_character(std::string_view text) {
  return TomlTextScan(text).run();
}

}  // namespace quorvane
