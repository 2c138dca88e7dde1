/*
 * Builds what a user reads and what a JSON reader or the journal gets about an order, from the
 * ticket before sending to the broker's answer after it. Separate formatters for quantities,
 * prices and money amounts keep a figure of one kind looking alike across the lines. Small helpers
 * choose which source a value comes from: the order on the stream before the receipt for its id,
 * the order before its first leg for its fills. The text and the JSON of an acknowledgement share
 * the fill helpers, so they agree. No state is kept between calls.
 */
#include "orders/order_output.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <vector>

#include "broker/account_choice.hpp"
#include "models/json_or_null.hpp"
#include "models/strict_json.hpp"
#include "text/figure_text.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

// Gives null for a missing leg list as well as an empty one. The pointer goes into the order
// itself, so it holds only while that order lives and its legs are unchanged.
const OrderLeg* first_leg(const Order& order) {
  return order.legs && !order.legs->empty() ? &order.legs->front() : nullptr;
}

// An order's own figure, else its first leg's: DXtrade keeps fills on the legs.
std::optional<double> filled_quantity(const Order& order) {
  const OrderLeg* leg = first_leg(order);
  // Presence decides, not the value: an order that reports 0 filled while its leg reports 10 gives
  // 0. With neither figure the result is empty.
  return order.filledQuantity ? order.filledQuantity : leg ? leg->filledQuantity : std::nullopt;
}
// Falls back on its own, apart from filled_quantity, so the quantity can come from the order and
// the price from its leg.
std::optional<double> average_price(const Order& order) {
  const OrderLeg* leg = first_leg(order);
  return order.averagePrice ? order.averagePrice : leg ? leg->averagePrice : std::nullopt;
}

// The best id known, in falling order: the one seen on the stream, the receipt's order id, its
// request id, then "?" so that the line still reads as a sentence.
std::string order_id_text(const Acknowledgement& acknowledgement, const OrderReceipt& receipt) {
  if (acknowledgement.order && acknowledgement.order->orderId) {
    return std::string(*acknowledgement.order->orderId);
  }
  return receipt.order_id.value_or(receipt.request_id.value_or("?"));
}

// "; exit orders 101, 102" (take-profit, then stop-loss) when the order has
// exits of its own, so that they can be changed or cancelled by id.
std::string exit_orders_text(const OrderReceipt& receipt) {
  if (receipt.exit_order_ids.empty()) {
    return "";
  }
  return fmt::format("; exit orders {}", fmt::join(receipt.exit_order_ids, ", "));
}

// Ends its own line, so preview_text can join several by plain concatenation. One missing figure
// does not hide the other two: 1000, none and 1250 give "before 1,000.00 change unknown after
// 1,250.00".
std::string figure_line(const char* name, std::optional<double> before,
                        std::optional<double> change, std::optional<double> after) {
  return fmt::format("{}: before {} change {} after {}\n", name, amount_text(before),
                     amount_text(change), amount_text(after));
}

}  // namespace

std::string quantity_text(double quantity) {
  return plain_decimal_text(quantity);
}

std::string price_text(double price) {
  const std::string shortest = plain_decimal_text(price);
  const auto point = shortest.find('.');
  // Counts the digits after the point: "412.5" has 5 characters with the point at index 3, so 5 -
  // 3 - 1 = 1 and the price is written again with two decimals. Finer prices keep all their
  // digits, since rounding them would show a price other than the order's.
  if (point == std::string::npos || shortest.size() - point - 1 < 2) {
    return fmt::format("{:.2f}", price);
  }
  return shortest;
}

std::string amount_text(std::optional<double> amount) {
  if (!amount) {
    return "unknown";
  }
  // Works on the absolute value so that a minus sign is not counted as a digit when the thousands
  // are grouped; the sign is put back at the end.
  const std::string digits = fmt::format("{:.2f}", std::fabs(*amount));
  const std::size_t whole = digits.find('.');
  std::string grouped;
  for (std::size_t i = 0; i < whole; ++i) {
    // A comma goes before a digit when the count of whole digits from it to the point is a
    // multiple of three. For 1234567.89 whole is 7, so commas come at i = 1 (6 left) and i = 4 (3
    // left), giving 1,234,567.89. The test i > 0 keeps 123456 from starting with a comma.
    if (i > 0 && (whole - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[i];
  }
  // An amount that rounds to zero loses its sign: -0.004 gives "0.00", not "-0.00".
  const bool negative = *amount < 0 && digits != "0.00";
  return (negative ? "-" : "") + grouped + digits.substr(whole);
}

TradingAccount trading_account(const BrokerState& state, const Broker& broker) {
  const std::optional<std::string> id = broker.trading_account();
  if (!id) {
    return {"?", true};
  }
  const Account* listed = find_account(state.accounts, *id);
  // The current account is tried when the list does not hold the id, but only if its own id
  // matches; another account's paper flag must not be borrowed.
  if (listed == nullptr && state.current_account && state.current_account->id == *id) {
    listed = &*state.current_account;
  }
  // An account that is not found and one without a paper flag both end as live, so doubt about
  // real money is not shown as "Paper".
  return {*id, !(listed != nullptr && listed->paper_money.value_or(false))};
}

std::string account_text(const TradingAccount& account) {
  return fmt::format("account {} ({})", account.id, account.live ? "Live" : "Paper");
}

namespace {

// "at market", "limit 187.50", "stop 180.00 limit 179.50", "trailing stop
// 1.50 behind the market, first stop 178.00".
std::string price_part(const OrderTicket& ticket) {
  if (ticket.order_type == "TRAIL") {
    // A percentage wins over an amount when the ticket has both. It is written as it stands,
    // without price_text's two decimals: 1.5 gives "1.5%".
    std::string text =
        ticket.trail_percent
            ? fmt::format("trailing stop {}% behind the market", *ticket.trail_percent)
            : fmt::format("trailing stop {} behind the market",
                          price_text(ticket.trail_amount.value_or(0)));
    if (ticket.stop_price) {
      text += fmt::format(", first stop {}", price_text(*ticket.stop_price));
    }
    return text;
  }
  std::vector<std::string> parts;
  // The order type decides which prices are shown, not just their presence, so a stop price on a
  // LIMIT ticket or a limit price on a STOP ticket stays out of the text. A STOP_LIMIT ticket
  // passes both tests, stop first.
  if (ticket.stop_price && (ticket.order_type == "STOP" || ticket.order_type == "STOP_LIMIT")) {
    parts.push_back(fmt::format("stop {}", price_text(*ticket.stop_price)));
  }
  if (ticket.limit_price && ticket.order_type != "MARKET" && ticket.order_type != "STOP") {
    parts.push_back(fmt::format("limit {}", price_text(*ticket.limit_price)));
  }
  return parts.empty() ? std::string("at market") : fmt::format("{}", fmt::join(parts, " "));
}

// ", take-profit 195.00, stop-loss 170.00" for a bracket.
std::string exits_part(const AttachedExits& exits) {
  std::string text;
  if (exits.take_profit) {
    text += fmt::format(", take-profit {}", price_text(*exits.take_profit));
  }
  if (exits.stop_loss) {
    text += fmt::format(", stop-loss {}", price_text(*exits.stop_loss));
  }
  return text;
}

}  // namespace

std::string order_summary(const OrderTicket& ticket, const TradingAccount& account) {
  // The price and the exits stand side by side without a separator because exits_part brings its
  // own leading comma; a ticket without exits then leaves no gap.
  return fmt::format("{} {} {} {}{}, {}, {}", ticket.side == "SELL" ? "Sell" : "Buy",
                     quantity_text(ticket.quantity), ticket.symbol, price_part(ticket),
                     exits_part(ticket.exits), ticket.time_in_force, account_text(account));
}

std::string order_description(const Order& order) {
  const OrderLeg* leg = first_leg(order);
  const std::optional<double> quantity = order_quantity(order);
  const OptionalText symbol = order.instrument ? order.instrument
                              : leg            ? leg->instrument
                                               : std::nullopt;
  // What the broker left out is left out here too.
  std::vector<std::string> parts;
  // The sign is dropped because the side tells the direction: SELL with -10 reads "SELL 10". The
  // local price_part below hides the function of that name for the rest of this body.
  const std::string quantity_part = quantity ? quantity_text(std::fabs(*quantity)) : "";
  const std::string price_part = order.limitPrice ? price_text(*order.limitPrice) : "";
  for (const OptionalText& part :
       {order.side, quantity ? OptionalText(quantity_part) : std::nullopt, symbol, order.type,
        order.limitPrice ? OptionalText(price_part) : std::nullopt}) {
    // Absent parts are skipped before the join, so they leave no double spaces: an order without a
    // limit price can read "BUY 10 AAPL MARKET".
    if (part) {
      parts.emplace_back(*part);
    }
  }
  return fmt::format("{}", fmt::join(parts, " "));
}

std::string acknowledgement_line(const Acknowledgement& acknowledgement,
                                 const OrderReceipt& receipt, std::chrono::milliseconds wait) {
  const std::string id = order_id_text(acknowledgement, receipt);
  // Everything below reads the order, so an acknowledgement without one has to leave here whatever
  // its outcome.
  if (acknowledgement.outcome == OrderOutcome::Unknown || !acknowledgement.order) {
    return fmt::format(
        "Order {} sent; no acknowledgement within {}. It may be working: check "
        "`quorvane-cli orders`.",
        id, seconds_text(wait));
  }
  const Order& order = *acknowledgement.order;
  std::string line = fmt::format("Order {} {}", id, order.status.value_or("?"));
  const auto filled = filled_quantity(order);
  const auto price = average_price(order);
  if (acknowledgement.outcome == OrderOutcome::Filled) {
    // Quantity and price are shown as a pair or not at all; a lone number after the status could
    // be taken for either.
    if (filled && price) {
      line += fmt::format(" {} @ {}", quantity_text(std::fabs(*filled)), price_text(*price));
    }
  } else if (acknowledgement.outcome == OrderOutcome::Working && filled && *filled != 0) {
    // Partly filled: what of it, and at what average.
    const auto total = order_quantity(order);
    // Total and price are added separately, each only when known: 3 filled of 10 without an
    // average gives ", filled 3 of 10".
    line += fmt::format(", filled {}", quantity_text(std::fabs(*filled)));
    if (total) {
      line += fmt::format(" of {}", quantity_text(std::fabs(*total)));
    }
    if (price) {
      line += fmt::format(" @ {}", price_text(*price));
    }
  }
  if (acknowledgement.reason) {
    line += ": " + *acknowledgement.reason;
  }
  return line + exit_orders_text(receipt);
}

std::string interrupted_order_line(const Acknowledgement& acknowledgement,
                                   const OrderReceipt& receipt, const char* signal_name) {
  // The id takes the same fallbacks as in acknowledgement_line, so the user can look the order up
  // even when only the receipt named it.
  return fmt::format("Interrupted ({}): order {} was sent; outcome unknown — check `orders`.",
                     signal_name, order_id_text(acknowledgement, receipt));
}

json acknowledgement_json(const Acknowledgement& acknowledgement, const OrderReceipt& receipt) {
  const Order* order = acknowledgement.order ? &*acknowledgement.order : nullptr;
  // These keys are in every document, whatever is known. Unlike in the text lines, order_id does
  // not fall back to the request id, which has a key of its own, so a reader cannot mistake one
  // for the other.
  json document{
      {"order_id", json_or_null<json>(order && order->orderId ? order->orderId
                                                              : OptionalText(receipt.order_id))},
      {"request_id", json_or_null<json>(receipt.request_id)},
      {"status", json_or_null<json>(order ? order->status : OptionalText())},
      {"filled_quantity", json_or_null<json>(order ? filled_quantity(*order) : std::nullopt)},
      {"average_price", json_or_null<json>(order ? average_price(*order) : std::nullopt)},
      {"reason", json_or_null<json>(acknowledgement.reason)},
      {"outcome", outcome_name(acknowledgement.outcome)},
  };
  // Without exit orders the key is left out rather than written as an empty list.
  if (!receipt.exit_order_ids.empty()) {
    document["exit_order_ids"] = receipt.exit_order_ids;
  }
  return document;
}

std::string preview_text(const OrderPreview& preview) {
  // A reply stands for the whole preview, so none of the figures below are added to it. Text that
  // does not parse as JSON is shown as it came.
  if (preview.reply) {
    // The strict reader bounds the nesting, which dumping walks recursively.
    const auto reply = parse_json_strict(*preview.reply);
    return (reply ? reply->dump(2) : *preview.reply) + "\n";
  }
  std::string text = figure_line("Initial margin", preview.init_margin_before,
                                 preview.init_margin_change, preview.init_margin_after) +
                     figure_line("Maintenance margin", preview.maint_margin_before,
                                 preview.maint_margin_change, preview.maint_margin_after) +
                     figure_line("Equity with loan", preview.equity_with_loan_before,
                                 preview.equity_with_loan_change, preview.equity_with_loan_after);
  // The currency goes with the number: with the commission unknown it is dropped, or the line
  // would read like "unknown USD".
  const std::string currency =
      preview.commission && preview.commission_currency ? " " + *preview.commission_currency : "";
  text +=
      fmt::format("Commission: {}{} (min {}, max {})\n", amount_text(preview.commission), currency,
                  amount_text(preview.min_commission), amount_text(preview.max_commission));
  if (preview.warning) {
    text += fmt::format("Warning: {}\n", *preview.warning);
  }
  return text;
}

json preview_json(const OrderPreview& preview) {
  // Starts as the reply's text and is replaced by the parsed value when that text is JSON, so a
  // reader gets nested JSON instead of a quoted string to parse again.
  json reply = json_or_null<json>(preview.reply);
  if (preview.reply) {
    if (auto parsed = parse_json_strict(*preview.reply)) {
      reply = std::move(parsed).value();
    }
  }
  return json{
      {"reply", std::move(reply)},
      {"init_margin_before", json_or_null<json>(preview.init_margin_before)},
      {"init_margin_change", json_or_null<json>(preview.init_margin_change)},
      {"init_margin_after", json_or_null<json>(preview.init_margin_after)},
      {"maint_margin_before", json_or_null<json>(preview.maint_margin_before)},
      {"maint_margin_change", json_or_null<json>(preview.maint_margin_change)},
      {"maint_margin_after", json_or_null<json>(preview.maint_margin_after)},
      {"equity_with_loan_before", json_or_null<json>(preview.equity_with_loan_before)},
      {"equity_with_loan_change", json_or_null<json>(preview.equity_with_loan_change)},
      {"equity_with_loan_after", json_or_null<json>(preview.equity_with_loan_after)},
      {"commission", json_or_null<json>(preview.commission)},
      {"min_commission", json_or_null<json>(preview.min_commission)},
      {"max_commission", json_or_null<json>(preview.max_commission)},
      {"commission_currency", json_or_null<json>(preview.commission_currency)},
      {"warning", json_or_null<json>(preview.warning)},
  };
}

json ticket_json(const OrderTicket& ticket) {
  // limit_price has its key even when the ticket sets no limit, unlike the prices in the loop
  // below.
  json parameters{{"symbol", ticket.symbol},
                  {"side", ticket.side},
                  {"quantity", ticket.quantity},
                  {"type", ticket.order_type},
                  {"limit_price", json_or_null<json>(ticket.limit_price)},
                  {"time_in_force", ticket.time_in_force}};
  // What only the newer order types carry, where they carry it.
  for (const auto& [name, value] :
       {std::pair{"stop_price", ticket.stop_price}, std::pair{"trail_amount", ticket.trail_amount},
        std::pair{"trail_percent", ticket.trail_percent},
        std::pair{"take_profit", ticket.exits.take_profit},
        std::pair{"stop_loss", ticket.exits.stop_loss}}) {
    // Tests presence, so a value of 0 that was set is still recorded. A ticket with none of the
    // five set keeps just the six keys above.
    if (value) {
      parameters[name] = *value;
    }
  }
  return parameters;
}

}  // namespace quorvane
