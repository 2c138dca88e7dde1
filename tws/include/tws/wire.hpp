#pragma once

// The TWS API wire format, shared by clients and gateways: frames carry a
// 4-byte big-endian payload length; a payload is a run of NUL-terminated text
// fields. Numbers travel as decimal text.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tws {

// Values a gateway sends for "not set".
inline constexpr int kUnsetInt = 2147483647;
inline constexpr std::string_view kUnsetIntText = "2147483647";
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

// Cuts a byte stream into frame payloads, however the bytes arrive. A reader
// can receive straight into the buffer (room() and commit()), and take each
// payload as a view into it, so a snapshot's bytes are not copied on their way
// to the decoder.
class FrameSplitter {
 public:
  void append(std::string_view bytes);

  // Writable space for at least `size` more bytes at the end of the buffer;
  // views handed out by next() no longer hold afterwards.
  std::span<char> room(std::size_t size);
  // The first `size` bytes of the last room() now hold received data.
  void commit(std::size_t size) { end_ += size; }

  // Ready: `payload` views the next payload, which is taken from the buffer;
  // the view holds until the next room() or append(). NeedMore: no complete
  // frame yet. TooLong: the next header announces more than kMaxFrameLength;
  // the stream cannot be trusted any further.
  FrameStatus next(std::string_view& payload);
  // The same, with the payload copied into `payload`.
  FrameStatus next(std::string& payload);

  std::size_t buffered() const { return end_ - start_; }

 private:
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // the first byte not yet taken
  std::size_t end_ = 0;    // the end of the received bytes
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
  std::string_view read_raw() {
    // Every field of a message passes here, so the common case stays inline.
    // Most fields are a few characters: the terminator is first looked for
    // in the next eight bytes at once, without a call.
    if (std::endian::native == std::endian::little && rest_.size() >= sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, rest_.data(), sizeof word);
      // The lowest byte marked is the first zero byte.
      const std::uint64_t zeros = (word - 0x0101010101010101) & ~word & 0x8080808080808080;
      if (zeros != 0) {
        return take_field(static_cast<std::size_t>(std::countr_zero(zeros) / 8));
      }
    }
    const void* nul = rest_.empty() ? nullptr : std::memchr(rest_.data(), '\0', rest_.size());
    if (nul == nullptr) {
      return missing_field();
    }
    return take_field(static_cast<std::size_t>(static_cast<const char*>(nul) - rest_.data()));
  }
  // A number the gateway sends as text; its unset value reads as empty, so
  // that a snapshot's thousands of unset figures need no room of their own.
  std::string read_figure_text();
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
  // The next `length` bytes as a field, with its terminator passed.
  std::string_view take_field(std::size_t length) {
    const std::string_view field = rest_.substr(0, length);
    rest_.remove_prefix(length + 1);
    ++fields_read_;
    return field;
  }
  // Records that the next field is missing or unterminated; an empty field.
  std::string_view missing_field();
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
