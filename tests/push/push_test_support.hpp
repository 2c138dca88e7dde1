#pragma once

#include <string>
#include <vector>

#include "dxtrade/push/push_message.hpp"
#include "state/broker_event.hpp"

namespace quorvane::testing_support {

// "Orders", "Unhandled", ... : the name of the message's kind.
std::string kind_name(const PushMessage& message);
// "PriceUpdate", "Idle", ... : the name of the event's kind.
std::string kind_name(const BrokerEvent& event);

template <typename Kinds>
std::vector<std::string> kind_names(const std::vector<Kinds>& values) {
  std::vector<std::string> names;
  for (const Kinds& value : values) {
    names.push_back(kind_name(value));
  }
  return names;
}

// The message framed as the server frames it: its length in UTF-16 units, a
// bar, the message.
std::string framed(const std::string& message);

// The envelope text decoded; the test fails when it is no envelope.
PushMessage decode(const std::string& envelope_json);

}  // namespace quorvane::testing_support
