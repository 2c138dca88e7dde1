#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "state/broker_state.hpp"

namespace quorvane {

// What a command says of the parts of the snapshot it needs and the broker
// never sent: "{part} were not received from the broker", one text per
// missing part, in the order asked for. An unknown is never shown as empty.
std::vector<std::string> unreceived_parts(const BrokerState& state,
                                          std::initializer_list<AccountPart> needed);

// Writes each of those texts as a line to err; true when every needed part
// has arrived.
bool needed_parts_received(const BrokerState& state, std::initializer_list<AccountPart> needed,
                           std::ostream& err);

}  // namespace quorvane
