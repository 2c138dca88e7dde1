#pragma once

// The order requests a client sends the sandbox gateway, read the way TWS
// reads them: field by field for the agreed server version. A request whose
// field count does not fit its layout is refused, as TWS refuses it.

#include <optional>
#include <string>
#include <string_view>

#include "broker/result.hpp"
#include "tws/gateway_scenario.hpp"

namespace quorvane::sandbox::tws {

// What the gateway acts on; every other field is only counted.
struct PlacedOrder {
  int order_id = 0;
  GatewayContract contract;
  std::string action;
  double quantity = 0;
  std::string order_type;
  std::optional<double> limit_price;
  std::optional<double> aux_price;
  std::string tif;
  std::string oca_group;
  std::string account;
  bool transmit = false;
  int parent_id = 0;
  int oca_type = 0;
  std::optional<double> trail_stop_price;
  std::optional<double> trailing_percent;
  bool what_if = false;
};

struct CancelRequest {
  int order_id = 0;
  std::string manual_cancel_time;
};

// `payload` is the whole message, identifier first. The error text says
// which field did not fit, or how many fields came against how many the
// layout has.
Result<PlacedOrder> read_place_order(std::string_view payload, int server_version);
Result<CancelRequest> read_cancel_order(std::string_view payload, int server_version);

}  // namespace quorvane::sandbox::tws
