/*
 * Encodes and decodes gateway messages: a frame is a four-byte big-endian length and a payload,
 * and a payload's fields each end in a NUL. FieldWriter builds payloads and append_frame or frame
 * adds the length. On the way in, FrameSplitter collects bytes in one buffer and hands out
 * complete payloads, which FieldReader takes apart field by field. The reader records the first
 * failure and goes on with default values, so callers have to check for a failure before they
 * trust what was read.
 */
#include "tws/wire.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

#include "utf8_repair.hpp"

namespace tws {
namespace {

// Quantities may also carry the "not set" values of 64-bit and 128-bit
// decimal types, depending on the gateway's build.
constexpr std::array<std::string_view, 3> kUnsetDecimalTexts = {
    "9223372036854775807", "170141183460469231731687303715884105727", kUnsetDoubleText};

// Succeeds only if the whole text is one integer that fits Number; empty text and trailing
// characters fail.
template <typename Number>
bool parse_integer(std::string_view text, Number& out) {
  // Nearly every integer field is a few digits; fewer than ten cannot
  // overflow, so they are read without the general conversion.
  if constexpr (std::is_signed_v<Number>) {
    // The sign counts towards the size, so the largest value here is 999999999, which fits in 32
    // bits. "-42" builds 4, then 42, and is negated at the end.
    if (!text.empty() && text.size() < 10) {
      const bool negative = text.front() == '-';
      if (negative && text.size() == 1) {
        return false;
      }
      Number value = 0;
      for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        // Characters below '0' wrap round to large values in the unsigned cast, so the one
        // comparison rejects everything that is not a digit.
        const auto digit = static_cast<unsigned char>(text[i] - '0');
        if (digit > 9) {
          return false;
        }
        value = static_cast<Number>(value * 10 + digit);
      }
      out = negative ? static_cast<Number>(-value) : value;
      return true;
    }
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // from_chars stops at the first character it cannot use; comparing ptr with end turns "12x" into
  // a failure.
  return ec == std::errc() && ptr == end;
}

// Plain decimals of up to 15 digits, as prices and quantities come, read
// exactly: the digits form an integer below 2^53 and the power of ten is
// exact too, so their one correctly rounded division is the correctly
// rounded value of the text, the same double the general conversion gives.
bool parse_short_decimal(std::string_view text, double& out) {
  constexpr std::size_t kMaxDigits = 15;
  constexpr std::array<double, kMaxDigits + 1> kPowersOfTen = {
      1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = !text.empty() && text.front() == '-';
  std::size_t i = negative ? 1 : 0;
  std::uint64_t digits = 0;
  std::size_t digit_count = 0;
  std::size_t fraction_digits = 0;
  bool seen_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    const auto digit = static_cast<unsigned char>(c - '0');
    // Leading zeros count towards the 15 as well. Longer texts, exponents and words return false
    // and are left to the general conversion.
    if (digit > 9 || ++digit_count > kMaxDigits) {
      return false;
    }
    digits = digits * 10 + digit;
    fraction_digits += seen_point ? 1 : 0;
  }
  if (digit_count == 0) {
    return false;
  }
  // "-12.50" arrives as digits 1250 with two fraction digits: 1250 / 100 is 12.5, then negated.
  // ".5" and "5." are accepted too.
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction_digits];
  out = negative ? -value : value;
  return true;
}

// from_chars does not take a leading plus sign, so it is removed first. The fallback reads
// exponents, infinities, NaN and long digit strings, and fails on values outside the range of a
// double.
bool parse_double(std::string_view text, double& out) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (parse_short_decimal(text, out)) {
    return true;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

// Keeping the payload within kMaxFrameLength is the caller's duty; the assert is absent from
// builds with NDEBUG. A payload of 300 bytes gets the header 0, 0, 1, 44.
void append_frame(std::string& out, std::string_view payload) {
  assert(payload.size() <= kMaxFrameLength);
  const auto length = static_cast<std::uint32_t>(payload.size());
  out.push_back(static_cast<char>((length >> 24) & 0xFF));
  out.push_back(static_cast<char>((length >> 16) & 0xFF));
  out.push_back(static_cast<char>((length >> 8) & 0xFF));
  out.push_back(static_cast<char>(length & 0xFF));
  out.append(payload);
}

std::string frame(std::string_view payload) {
  std::string out;
  out.reserve(kFrameHeaderLength + payload.size());
  append_frame(out, payload);
  return out;
}

std::uint32_t frame_length(std::string_view header) {
  assert(header.size() >= kFrameHeaderLength);
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kFrameHeaderLength; ++i) {
    // The cast to unsigned char matters: where char is signed, a byte of 0x80 or more would be
    // sign-extended and overwrite the higher bits.
    length = (length << 8) | static_cast<unsigned char>(header[i]);
  }
  return length;
}

void FrameSplitter::append(std::string_view bytes) {
  const std::span<char> space = room(bytes.size());
  std::copy(bytes.begin(), bytes.end(), space.begin());
  commit(bytes.size());
}

// Pending bytes lie between start_ and end_. This call may move or reallocate them, which
// invalidates payload views handed out by next().
std::span<char> FrameSplitter::room(std::size_t size) {
  // Taken bytes are dropped before the buffer grows, so it stays about one
  // frame and one read large; what moves is only the start of a frame.
  if (start_ == end_) {
    start_ = end_ = 0;
  } else if (start_ > 0 && buffer_.size() - end_ < size) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= start_;
    start_ = 0;
  }
  if (buffer_.size() - end_ < size) {
    // At least doubling keeps repeated growth cheap: with 100 bytes, end_ at 90 and 50 wanted, the
    // new size is max(140, 200) = 200.
    buffer_.resize(std::max(end_ + size, 2 * buffer_.size()));
  }
  // The span covers all free space and can be larger than asked for, so commit() needs the number
  // of bytes really written.
  return std::span<char>(buffer_.data() + end_, buffer_.size() - end_);
}

// The payload is a view into the buffer, good until the next append() or room(). It is set only
// when the result is Ready.
FrameStatus FrameSplitter::next(std::string_view& payload) {
  const std::string_view pending(buffer_.data() + start_, end_ - start_);
  if (pending.size() < kFrameHeaderLength) {
    return FrameStatus::NeedMore;
  }
  const std::uint32_t length = frame_length(pending);
  // Tested before waiting for the body, so an absurd length is reported at once instead of
  // buffering towards it. start_ stays put, so calling again gives TooLong again.
  if (length > kMaxFrameLength) {
    return FrameStatus::TooLong;
  }
  if (pending.size() - kFrameHeaderLength < length) {
    return FrameStatus::NeedMore;
  }
  payload = pending.substr(kFrameHeaderLength, length);
  start_ += kFrameHeaderLength + length;
  return FrameStatus::Ready;
}

// Copies the payload, for callers that keep it while more bytes are appended.
FrameStatus FrameSplitter::next(std::string& payload) {
  std::string_view view;
  const FrameStatus status = next(view);
  if (status == FrameStatus::Ready) {
    payload.assign(view);
  }
  return status;
}

FieldWriter& FieldWriter::add(std::string_view text) {
  // A NUL inside a value would split it into two fields, so it is left out.
  for (std::size_t nul = text.find('\0'); nul != std::string_view::npos; nul = text.find('\0')) {
    payload_.append(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  return add_clean(text);
}

// Expects text without NULs, such as formatted numbers or text add() has already filtered, and
// ends the field.
FieldWriter& FieldWriter::add_clean(std::string_view text) {
  payload_.append(text);
  payload_.push_back('\0');
  return *this;
}

FieldWriter& FieldWriter::add(int value) {
  return add(static_cast<std::int64_t>(value));
}

FieldWriter& FieldWriter::add(std::int64_t value) {
  std::array<char, 24> digits{};
  auto [end, ec] = std::to_chars(digits.begin(), digits.end(), value);
  (void)ec;  // 24 characters hold every 64-bit integer
  return add_clean(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

FieldWriter& FieldWriter::add(double value) {
  // Writes the fixed text that read_double_max and read_decimal compare against, rather than
  // whatever form to_chars would choose.
  if (value == kUnsetDouble) {
    return add_clean(kUnsetDoubleText);
  }
  if (std::isnan(value)) {
    return add_clean("NaN");
  }
  if (std::isinf(value)) {
    return add_clean(value > 0 ? "Infinity" : "-Infinity");
  }
  std::array<char, 32> digits{};
  // to_chars gives the shortest text that reads back as the same double, whatever the locale.
  auto [end, ec] = std::to_chars(digits.begin(), digits.end(), value);
  (void)ec;  // the shortest form of a double fits in 32 characters
  return add_clean(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

FieldWriter& FieldWriter::add(bool value) {
  return add_clean(value ? "1" : "0");
}

// An empty field stands for "no value": FieldReader's optional readers return nullopt for it, the
// plain numeric ones 0.
FieldWriter& FieldWriter::add_empty() {
  return add_clean(std::string_view());
}

FieldWriter& FieldWriter::add(std::optional<int> value) {
  return value ? add(*value) : add_empty();
}

FieldWriter& FieldWriter::add(std::optional<double> value) {
  return value ? add(*value) : add_empty();
}

// Leftover bytes without a NUL are an unfinished field; they are dropped so that later reads do
// not meet them again. The empty view returned makes the typed readers fall back to their defaults
// without a further failure.
std::string_view FieldReader::missing_field() {
  if (rest_.empty()) {
    fail("message ends before field " + std::to_string(fields_read_));
  } else {
    fail("field " + std::to_string(fields_read_) + " is not terminated");
    rest_ = std::string_view();
  }
  return {};
}

// Keeps the first failure, since later ones are often just its consequences.
void FieldReader::fail(std::string what) {
  if (!failure_) {
    failure_ = std::move(what);
  }
}

std::string FieldReader::read_string() {
  return repair_utf8(read_raw());
}

// Passes the figure on as text, so no digits are lost to a double; the unset value becomes an
// empty string.
std::string FieldReader::read_figure_text() {
  const std::string_view text = read_raw();
  return text == kUnsetDoubleText ? std::string() : repair_utf8(text);
}

// Empty text gives nullopt without a failure, while malformed text gives nullopt and records one.
// The result alone does not tell them apart.
template <typename Number>
std::optional<Number> FieldReader::parse(std::string_view text, std::string_view kind) {
  if (text.empty()) {
    return std::nullopt;
  }
  Number value{};
  bool parsed = false;
  if constexpr (std::is_floating_point_v<Number>) {
    parsed = parse_double(text, value);
  } else {
    parsed = parse_integer(text, value);
  }
  if (!parsed) {
    // The field has already been counted when it is parsed, hence the minus 1. Its text is
    // repaired because it may hold invalid UTF-8.
    fail("field " + std::to_string(fields_read_ - 1) + " is not " + std::string(kind) + ": " +
         repair_utf8(text));
    return std::nullopt;
  }
  return value;
}

int FieldReader::read_int() {
  return parse<int>(read_raw(), "an integer").value_or(0);
}

std::int64_t FieldReader::read_long() {
  return parse<std::int64_t>(read_raw(), "an integer").value_or(0);
}

double FieldReader::read_double() {
  return parse<double>(read_raw(), "a number").value_or(0);
}

// Other integers count as true unless zero, so "2" is true; an empty field is false.
bool FieldReader::read_bool() {
  const std::string_view text = read_raw();
  if (text.size() == 1 && (text.front() == '0' || text.front() == '1')) {
    return text.front() == '1';
  }
  if (text == "true") {
    return true;
  }
  if (text == "false") {
    return false;
  }
  return parse<int>(text, "a boolean").value_or(0) != 0;
}

std::optional<int> FieldReader::read_int_max() {
  const std::string_view text = read_raw();
  if (text == kUnsetIntText) {
    return std::nullopt;
  }
  const std::optional<int> value = parse<int>(text, "an integer");
  // Catches the unset number in another spelling, such as with leading zeros, which the text
  // comparison misses.
  return value == kUnsetInt ? std::nullopt : value;
}

std::optional<double> FieldReader::read_double_max() {
  // Gateways send the unset value as this very text, dozens of times in an
  // open order; comparing it is far cheaper than reading the number.
  const std::string_view text = read_raw();
  if (text == kUnsetDoubleText) {
    return std::nullopt;
  }
  const std::optional<double> value = parse<double>(text, "a number");
  return value == kUnsetDouble ? std::nullopt : value;
}

// The unset values are matched as text because a double cannot hold the long integers exactly:
// 9223372036854775807 would round to 2^63 and look like its neighbours.
std::optional<double> FieldReader::read_decimal() {
  const std::string_view text = read_raw();
  for (std::string_view unset : kUnsetDecimalTexts) {
    if (text == unset) {
      return std::nullopt;
    }
  }
  return parse<double>(text, "a number");
}

// Stops at the first failure, so a huge count taken from a damaged message does not keep looping.
void FieldReader::skip(std::size_t count) {
  for (std::size_t i = 0; i < count && ok(); ++i) {
    read_raw();
  }
}

// "v100..176" gives 100 and 176, and "v176" gives 176 for both ends. "v100.." fails because its
// second number is empty, and "v9..3" because it runs backwards.
std::optional<VersionRange> parse_version_range(std::string_view text) {
  if (text.empty() || text.front() != 'v') {
    return std::nullopt;
  }
  text.remove_prefix(1);
  const std::size_t dots = text.find("..");
  VersionRange range;
  if (dots == std::string_view::npos) {
    if (!parse_integer(text, range.min)) {
      return std::nullopt;
    }
    range.max = range.min;
  } else if (!parse_integer(text.substr(0, dots), range.min) ||
             !parse_integer(text.substr(dots + 2), range.max)) {
    return std::nullopt;
  }
  if (range.min <= 0 || range.max < range.min) {
    return std::nullopt;
  }
  return range;
}

// Writes both ends even when they are equal, as in "v176..176", which parse_version_range reads
// back as the same range.
std::string format_version_range(VersionRange range) {
  return "v" + std::to_string(range.min) + ".." + std::to_string(range.max);
}

}  // namespace tws
