/*
 * Reads short locate bodies from JSON and converts order and update records into the common
 * ShortLocate form. A body first passes its read_into, then the matching to_short_locate, which
 * chooses the id, maps the status text through a table, adds an offer if the record holds one and
 * turns times into text. An order record always converts, while an update without any id gives
 * nothing. In both conversions `now` stands in for a missing creation time.
 */
#include "dxtrade/push/short_locate_records.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "dxtrade/push/epoch_time_text.hpp"

namespace quorvane {

using namespace json_fields;

namespace {

// Pairs a wire text with its status; several texts may share one status.
struct StatusName {
  std::string_view text;
  ShortLocateStatus status;
};

// Locate orders never report Declined.
constexpr std::array kOrderStates{
    StatusName{"PRICE_INQUIRED", ShortLocateStatus::Pending},
    StatusName{"LOCATE_OFFER_RECEIVED", ShortLocateStatus::Quoted},
    StatusName{"LOCATE_OFFER_ACCEPTED", ShortLocateStatus::Accepted},
    StatusName{"LOCATE_FILLED", ShortLocateStatus::Accepted},
    StatusName{"REJECTED", ShortLocateStatus::Failed},
    StatusName{"EXPIRED", ShortLocateStatus::Expired},
};

// Kept apart from kOrderStates because update bodies use other words, among them two kinds of
// refusal: REJECTED_BY_USER is Declined, REJECTED is Failed. No text occurs twice, so the order of
// the rows does not affect the result.
constexpr std::array kUpdateStatuses{
    StatusName{"PENDING", ShortLocateStatus::Pending},
    StatusName{"SUBMITTED", ShortLocateStatus::Pending},
    StatusName{"PROCESSING", ShortLocateStatus::Pending},
    StatusName{"QUOTED", ShortLocateStatus::Quoted},
    StatusName{"OFFER", ShortLocateStatus::Quoted},
    StatusName{"AVAILABLE", ShortLocateStatus::Quoted},
    StatusName{"ACCEPTED", ShortLocateStatus::Accepted},
    StatusName{"FILLED", ShortLocateStatus::Accepted},
    StatusName{"CONFIRMED", ShortLocateStatus::Accepted},
    StatusName{"DECLINED", ShortLocateStatus::Declined},
    StatusName{"REJECTED_BY_USER", ShortLocateStatus::Declined},
    StatusName{"EXPIRED", ShortLocateStatus::Expired},
    StatusName{"TIMEOUT", ShortLocateStatus::Expired},
    StatusName{"FAILED", ShortLocateStatus::Failed},
    StatusName{"REJECTED", ShortLocateStatus::Failed},
    StatusName{"ERROR", ShortLocateStatus::Failed},
};

// Exact, case-sensitive match; unknown texts are still pending.
template <std::size_t N>
ShortLocateStatus status_of(std::string_view text, const std::array<StatusName, N>& table) {
  // The caller must pass the table that belongs to the record: "LOCATE_FILLED" is Accepted in
  // kOrderStates, but looked up in kUpdateStatuses it would match nothing and give Pending.
  for (const StatusName& entry : table) {
    if (entry.text == text) {
      return entry.status;
    }
  }
  return ShortLocateStatus::Pending;
}

}  // namespace

// Only orderId is required. Apart from rejectReason, the members have no unset state, so
// to_short_locate recognises a missing time or offer by a value below 1.
bool read_into(const nlohmann::json& value, ShortLocateOrderWire& out, std::string& error) {
  static constexpr std::array kFields{
      field<Integer, &ShortLocateOrderWire::orderId>("orderId", Presence::Required),
      field<Text, &ShortLocateOrderWire::accountId>("accountId"),
      field<Text, &ShortLocateOrderWire::accountCode>("accountCode"),
      field<Integer, &ShortLocateOrderWire::createdTime>("createdTime"),
      field<Text, &ShortLocateOrderWire::state>("state"),
      field<Text, &ShortLocateOrderWire::symbol>("symbol"),
      field<Integer, &ShortLocateOrderWire::requestedQuantity>("requestedQuantity"),
      field<Integer, &ShortLocateOrderWire::offerQuantity>("offerQuantity"),
      field<Integer, &ShortLocateOrderWire::filledQuantity>("filledQuantity"),
      field<Number, &ShortLocateOrderWire::offerPrice>("offerPrice"),
      field<Number, &ShortLocateOrderWire::fillPrice>("fillPrice"),
      field<Number, &ShortLocateOrderWire::totalPrice>("totalPrice"),
      field<Text, &ShortLocateOrderWire::provider>("provider"),
      field<Integer, &ShortLocateOrderWire::expiresIn>("expiresIn"),
      field<OptText, &ShortLocateOrderWire::rejectReason>("rejectReason"),
  };
  static constexpr RecordTable kTable("struct ShortLocateOrderWire", kFields);
  return kTable.read(value, out, error);
}

// No field is required, not even an id; to_short_locate decides whether the record can be used. It
// also settles which key wins where two can carry the same thing, such as id and requestId or
// ratePerShare and rate.
bool read_into(const nlohmann::json& value, ShortLocateUpdateBody& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptText, &ShortLocateUpdateBody::id>("id"),
      field<OptText, &ShortLocateUpdateBody::requestId>("requestId"),
      field<OptText, &ShortLocateUpdateBody::symbol>("symbol"),
      field<OptInteger, &ShortLocateUpdateBody::requestedQuantity>("requestedQuantity"),
      field<OptInteger, &ShortLocateUpdateBody::quantity>("quantity"),
      field<OptText, &ShortLocateUpdateBody::destination>("destination"),
      field<OptText, &ShortLocateUpdateBody::status>("status"),
      field<OptInteger, &ShortLocateUpdateBody::availableQuantity>("availableQuantity"),
      field<OptNumber, &ShortLocateUpdateBody::rate>("rate"),
      field<OptNumber, &ShortLocateUpdateBody::ratePerShare>("ratePerShare"),
      field<OptNumber, &ShortLocateUpdateBody::totalCost>("totalCost"),
      field<OptText, &ShortLocateUpdateBody::expiresAt>("expiresAt"),
      field<OptInteger, &ShortLocateUpdateBody::expirationTime>("expirationTime"),
      field<OptInteger, &ShortLocateUpdateBody::createdTime>("createdTime"),
      field<OptText, &ShortLocateUpdateBody::message>("message"),
  };
  static constexpr RecordTable kTable("struct ShortLocateUpdateBody", kFields);
  return kTable.read(value, out, error);
}

// A body without destinationCodes is still accepted, so its absence does not make the message
// Unhandled.
bool read_into(const nlohmann::json& value, ShortLocateDestinationsBody& out, std::string& error) {
  static constexpr std::array kFields{
      field<TextList, &ShortLocateDestinationsBody::destinationCodes>("destinationCodes"),
  };
  static constexpr RecordTable kTable("struct ShortLocateDestinationsBody", kFields);
  return kTable.read(value, out, error);
}

ShortLocate to_short_locate(const ShortLocateOrderWire& order,
                            std::chrono::system_clock::time_point now) {
  ShortLocate locate;
  locate.id = std::to_string(order.orderId);
  locate.symbol = order.symbol;
  locate.destination = order.provider;
  // A creation time of 0 or less counts as missing and is replaced by `now`.
  locate.created_at =
      order.createdTime >= 1 ? format_epoch_ms(order.createdTime) : format_utc_time(now);
  // With an offered quantity of 0 or less the locate has no offer at all. Otherwise the total is
  // taken as sent, not worked out from quantity and price, and an expiry below 1 becomes an empty
  // text.
  if (order.offerQuantity > 0) {
    locate.offer = ShortLocateOffer{
        .expires_at = order.expiresIn >= 1 ? format_epoch_ms(order.expiresIn) : std::string(),
        .quantity = order.offerQuantity,
        .price_per_share = order.offerPrice,
        .total_cost = order.totalPrice,
    };
  }
  locate.requested_quantity = order.requestedQuantity;
  // Taken from the state text alone, so a locate can be Pending and still carry an offer.
  locate.status = status_of(order.state, kOrderStates);
  return locate;
}

std::optional<ShortLocate> to_short_locate(const ShortLocateUpdateBody& update,
                                           std::chrono::system_clock::time_point now) {
  // Both operands are members of the same type, so the reference binds to one of them without a
  // copy. Presence decides, not content: an empty id still wins over requestId.
  const std::optional<std::string>& id = update.id ? update.id : update.requestId;
  if (!id) {
    return std::nullopt;
  }
  ShortLocate locate;
  locate.id = *id;
  locate.symbol = update.symbol.value_or(std::string());
  locate.destination = update.destination.value_or(std::string());
  // requestedQuantity wins over quantity, and 0 stands for neither. The offer below falls back on
  // the same number.
  const std::int64_t requested = update.requestedQuantity.value_or(update.quantity.value_or(0));
  locate.requested_quantity = requested;
  // A missing status and an unknown one both end as Pending.
  locate.status =
      update.status ? status_of(*update.status, kUpdateStatuses) : ShortLocateStatus::Pending;
  // Any one of these three values makes an offer; a total cost or an expiry alone does not. An
  // available quantity of 0 counts too, unlike the offered quantity of an order record.
  if (update.availableQuantity || update.rate || update.ratePerShare) {
    ShortLocateOffer& offer = locate.offer.emplace();
    offer.price_per_share = update.ratePerShare.value_or(update.rate.value_or(0.0));
    offer.quantity = update.availableQuantity.value_or(requested);
    // Needs the price and quantity set above. With 500 requested, a rate of 0.02 and nothing else
    // sent, the quantity falls back to 500 and the total becomes 500 * 0.02 = 10.
    offer.total_cost =
        update.totalCost.value_or(static_cast<double>(offer.quantity) * offer.price_per_share);
    // A ready text is kept as sent and wins over the numeric time, which is formatted only when
    // the text is absent.
    if (update.expiresAt) {
      offer.expires_at = *update.expiresAt;
    } else if (update.expirationTime) {
      offer.expires_at = format_epoch_ms(*update.expirationTime);
    }
  }
  // Tested for presence, not for its value: a createdTime of 0 is formatted as a time here, where
  // an order record would take `now`.
  locate.created_at =
      update.createdTime ? format_epoch_ms(*update.createdTime) : format_utc_time(now);
  return locate;
}

}  // namespace quorvane
