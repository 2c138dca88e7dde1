/*
 * Checks that the account parts a command needs have arrived, and words a message for each one
 * that has not.
 */
#include "commands/received_parts.hpp"

#include <fmt/format.h>

namespace quorvane {

std::vector<std::string> unreceived_parts(const BrokerState& state,
                                          std::initializer_list<AccountPart> needed) {
  std::vector<std::string> texts;
  for (const AccountPart part : needed) {
    if (!part_received(state, part)) {
      texts.push_back(fmt::format("{} were not received from the broker", part_name(part)));
    }
  }
  return texts;
}

// Reports every missing part as its own failure, not just the first; an empty list of needs counts
// as received.
bool needed_parts_received(const BrokerState& state, std::initializer_list<AccountPart> needed,
                           RunOutput& output, const std::string& outcome) {
  const std::vector<std::string> missing = unreceived_parts(state, needed);
  for (const std::string& text : missing) {
    output.fail(text, outcome);
  }
  return missing.empty();
}

}  // namespace quorvane
