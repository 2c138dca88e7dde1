#pragma once

// The TWS API wire format, shared by clients and gateways: frames carry a
// 4-byte big-endian payload length; a payload is a run of NUL-terminated text
// fields. Numbers travel as decimal text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tws {

// Values a gateway sends for "not set".
inline constexpr int kUnsetInt = 2147483647;
inline constexpr double kUnsetDouble = 1.7976931348623157e308;
inline constexpr std::string_view kUnsetDoubleText = "1.7976931348623157E308";

inline constexpr std::size_t kFrameHeaderLength = 4;
inline constexpr std::size_t kMaxFrameLength = 0xFFFFFF;

// Sent once, unframed, before the client's version-range frame.
inline constexpr std::string_view kApiPrefix{"API\0", 4};

// `payload` behind its length prefix. The payload must not exceed
// kMaxFrameLength; a longer one is a programming error.
std::string frame(std::string_view payload);
// The same, appended to `out`.
void append_frame(std::string& out, std::string_view payload);

// The payload length announced by a 4-byte frame header.
std::uint32_t frame_length(std::string_view header);

enum class FrameStatus { Ready, NeedMore, TooLong };

// Cuts a byte stream into frame payloads, however the bytes arrive.
class FrameSplitter {
 public:
  void append(std::string_view bytes);

  // Ready: `payload` holds the next payload, removed from the buffer.
  // NeedMore: no complete frame yet. TooLong: the next header announces more
  // than kMaxFrameLength; the stream cannot be trusted any further.
  FrameStatus next(std::string& payload);

  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
};

// Builds the fields of one message.
class FieldWriter {
 public:
  FieldWriter() = default;
  // Room for a payload of about `capacity` bytes, made once.
  explicit FieldWriter(std::size_t capacity) { payload_.reserve(capacity); }

  FieldWriter& add(std::string_view text);
  FieldWriter& add(const char* text) { return add(std::string_view(text)); }
  FieldWriter& add(const std::string& text) { return add(std::string_view(text)); }
  FieldWriter& add(int value);
  FieldWriter& add(std::int64_t value);
  FieldWriter& add(double value);  // kUnsetDouble is written as kUnsetDoubleText
  FieldWriter& add(bool value);    // "1" or "0"
  FieldWriter& add_empty();
  // An absent value is written as an empty field, as clients send "unset".
  FieldWriter& add(std::optional<int> value);
  FieldWriter& add(std::optional<double> value);

  const std::string& payload() const { return payload_; }
  // The payload, moved out; the writer is left empty.
  std::string take() { return std::exchange(payload_, std::string()); }
  std::string framed() const { return frame(payload_); }

 private:
  // Appends text known to hold no NUL, such as a number's digits.
  FieldWriter& add_clean(std::string_view text);

  std::string payload_;
};

// Reads the fields of one payload in order. A field that is missing or does
// not parse records the first failure and yields a zero value, so a decoder
// reads a whole message and checks `ok()` once at the end.
class FieldReader {
 public:
  explicit FieldReader(std::string_view payload) : rest_(payload) {}

  // Text with any invalid UTF-8 replaced by U+FFFD.
  std::string read_string();
  // The field's bytes as sent.
  std::string_view read_raw();
  int read_int();  // empty reads as 0
  std::int64_t read_long();
  double read_double();  // empty reads as 0
  bool read_bool();      // "1"/"0", "true"/"false"; empty reads as false
  // Empty or the unset sentinel reads as absent.
  std::optional<int> read_int_max();
  std::optional<double> read_double_max();
  // A quantity: decimal text; empty or a sentinel reads as absent.
  std::optional<double> read_decimal();
  void skip(std::size_t count);
  // Marks the message unreadable for a reason the caller found, such as a
  // count or kind it cannot interpret.
  void reject(std::string what) { fail(std::move(what)); }

  bool at_end() const { return rest_.empty(); }
  std::size_t fields_read() const { return fields_read_; }
  bool ok() const { return !failure_.has_value(); }
  // What went wrong first, naming the field's index.
  const std::string& failure() const { return *failure_; }

 private:
  std::optional<std::string_view> next_field();
  void fail(std::string what);
  // Empty text is absent; text that does not parse records a failure.
  template <typename Number>
  std::optional<Number> parse(std::string_view text, std::string_view kind);

  std::string_view rest_;
  std::size_t fields_read_ = 0;
  std::optional<std::string> failure_;
};

// Parses the client's "v<min>..<max>" announcement (or a single "v<n>").
struct VersionRange {
  int min = 0;
  int max = 0;
};
std::optional<VersionRange> parse_version_range(std::string_view text);
std::string format_version_range(VersionRange range);

}  // namespace tws
