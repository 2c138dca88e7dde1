#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane {

// An optional text in 16 bytes, for the records that come in lists of tens of
// thousands: a std::optional<std::string> takes 40, and an order carries
// fourteen of them. Texts up to 12 characters sit inside; a longer one takes
// one heap block of its exact length. Reading gives a std::string_view, valid
// until the value next changes.
class OptionalText {
 public:
  OptionalText() noexcept = default;
  OptionalText(std::nullopt_t) noexcept {}
  OptionalText(std::string_view text) { assign(text); }
  OptionalText(const std::string& text) : OptionalText(std::string_view(text)) {}
  OptionalText(const char* text) : OptionalText(std::string_view(text)) {}
  OptionalText(const std::optional<std::string>& text) {
    if (text) {
      assign(*text);
    }
  }
  OptionalText(const OptionalText& other) {
    if (other) {
      assign(*other);
    }
  }
  OptionalText(OptionalText&& other) noexcept { take(other); }
  OptionalText& operator=(OptionalText other) noexcept {
    swap(other);
    return *this;
  }
  ~OptionalText() { reset(); }

  bool has_value() const noexcept { return size_ != kAbsent; }
  explicit operator bool() const noexcept { return has_value(); }

  // The text; empty when absent (check has_value first, as with std::optional).
  std::string_view operator*() const noexcept {
    if (size_ == kAbsent) {
      return {};
    }
    return {size_ <= kInline ? bytes_ : heap(), size_};
  }
  // `text->size()` and kin, as on a std::optional<std::string>.
  struct Arrow {
    std::string_view view;
    const std::string_view* operator->() const noexcept { return &view; }
  };
  Arrow operator->() const noexcept { return {**this}; }
  std::string_view value_or(std::string_view fallback) const noexcept {
    return has_value() ? **this : fallback;
  }

  void emplace(std::string_view text) { *this = OptionalText(text); }
  void reset() noexcept {
    if (size_ != kAbsent && size_ > kInline) {
      delete[] heap();
    }
    size_ = kAbsent;
  }
  void swap(OptionalText& other) noexcept {
    std::swap(size_, other.size_);
    std::swap(bytes_, other.bytes_);
  }

  friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
    return a.has_value() == b.has_value() && *a == *b;
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a; }
  template <typename T>
  requires(std::convertible_to<const T&, std::string_view> &&
           !std::same_as<T, OptionalText>) friend bool
  operator==(const OptionalText& a, const T& b) noexcept {
    return a.has_value() && *a == std::string_view(b);
  }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) noexcept {
    return a.has_value() == b.has_value() && (!b || *a == *b);
  }
  friend std::ostream& operator<<(std::ostream& out, const OptionalText& text) {
    return text ? out << '"' << *text << '"' : out << "nullopt";
  }

 private:
  static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kInline = 12;

  char* heap() const noexcept {
    char* pointer = nullptr;
    std::memcpy(&pointer, bytes_ + 4, sizeof pointer);
    return pointer;
  }
  void assign(std::string_view text) {
    if (text.size() >= kAbsent) {
      throw std::length_error("OptionalText");
    }
    if (text.size() > kInline) {
      char* block = new char[text.size()];
      std::memcpy(block, text.data(), text.size());
      std::memcpy(bytes_ + 4, &block, sizeof block);
    } else if (!text.empty()) {
      std::memcpy(bytes_, text.data(), text.size());
    }
    size_ = static_cast<std::uint32_t>(text.size());
  }
  void take(OptionalText& other) noexcept {
    size_ = other.size_;
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.size_ = kAbsent;
  }

  // Inline characters, or (past kInline) the heap block's address at offset 4.
  std::uint32_t size_ = kAbsent;
  char bytes_[kInline] = {};
};

static_assert(sizeof(OptionalText) == 16);

}  // namespace quorvane
