/*
 * Splits a text frame into parts and tests each one in a fixed order: empty or all digits,
 * tracking id, quick listing read, full envelope decode. The digit test must come before the
 * tracking id test, because 36 digits would pass both. The debug switch also chooses the path,
 * since the quick listing read is tried only while it is off.
 */
#include "dxtrade/push/push_frame.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "debug/debug_switch.hpp"
#include "dxtrade/push/frame_parts.hpp"
#include "dxtrade/push/listing_messages.hpp"
#include "dxtrade/push/ws_diagnostics.hpp"
#include "dxtrade/push/ws_envelope.hpp"
#include "text/utf8.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kTrackingIdSize = 36;
constexpr std::size_t kShownEnvelopeChars = 300;
constexpr std::size_t kShownNonJsonChars = 200;

bool is_digits(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the length and the alphabet only, not where the dashes stand.
bool is_tracking_id(std::string_view part) {
  return part.size() == kTrackingIdSize && std::all_of(part.begin(), part.end(), [](char c) {
           return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                  (c >= 'A' && c <= 'F');
         });
}

void report_undecodable_part(std::string_view part, const BrokerError& error) {
  // A brace suggests a damaged envelope, so the parse error is worth showing; any other text is
  // logged with just its size and its beginning.
  if (part.find('{') != std::string_view::npos) {
    write_ws_line(fmt::format("Failed to parse envelope: {} | raw: {}",
                              to_valid_utf8(error.message()),
                              utf8_prefix(part, kShownEnvelopeChars)));
    return;
  }
  write_ws_line(fmt::format("Non-JSON frame part ({} chars): {}", part.size(),
                            utf8_prefix(part, kShownNonJsonChars)));
}

}  // namespace

PushFrame parse_push_frame(std::string_view frame) {
  PushFrame result;
  for (const std::string_view part : cut_push_frame(frame)) {
    if (part.empty() || is_digits(part)) {
      continue;  // separators and length prefixes
    }
    // Once an id is held, a later part of the same shape goes on to the decoders like any other
    // part.
    if (!result.tracking_id && is_tracking_id(part)) {
      result.tracking_id.emplace(part);
      continue;
    }
    // The diagnostics come from the document path, which reads every message.
    if (!debug_enabled(DebugArea::Push)) {
      // An empty result is not an error: the part falls through to parse_ws_envelope below.
      if (auto listing = read_listing_message(part)) {
        result.messages.push_back(std::move(*listing));
        continue;
      }
    }
    Result<WsEnvelope> envelope = parse_ws_envelope(part);
    if (!envelope) {
      if (debug_enabled(DebugArea::Push)) {
        report_undecodable_part(part, envelope.error());
      }
      // One bad part does not end the loop, so the messages around it are still returned.
      continue;
    }
    if (debug_enabled(DebugArea::Push)) {
      // Has to come before the decode, which moves the envelope away.
      write_ws_line(fmt::format("Got message type={} accountId={}", envelope->type,
                                compact_json(envelope->accountId)));
    }
    result.messages.push_back(decode_push_message(std::move(*envelope)));
  }
  return result;
}

}  // namespace quorvane
