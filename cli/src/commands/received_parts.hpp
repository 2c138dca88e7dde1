#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "output/run_output.hpp"
#include "state/broker_state.hpp"

namespace quorvane {

// What a command says of the parts of the snapshot it needs and the broker
// never sent: "{part} were not received from the broker", one text per
// missing part, in the order asked for. An unknown is never shown as empty.
std::vector<std::string> unreceived_parts(const BrokerState& state,
                                          std::initializer_list<AccountPart> needed);

// Reports each of those texts as a failure of the run (a line on standard
// error; with --json the first is the failure document's error, with
// `outcome`); true when every needed part has arrived.
bool needed_parts_received(const BrokerState& state, std::initializer_list<AccountPart> needed,
                           RunOutput& output, const std::string& outcome = "failed");

}  // namespace quorvane
