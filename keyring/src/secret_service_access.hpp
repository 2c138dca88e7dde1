#pragma once

#include <string>
#include <vector>

#include "broker/result.hpp"

namespace quorvane {

// Errors are Io errors when the Secret Service could not be reached at all,
// Config errors when it answered with a refusal.

// Stores `secret` under (service, user) in the default collection, replacing
// an item with the same attributes. Errors carry libsecret's message.
Result<void> store_secret(const std::string& service, const std::string& user,
                          const std::string& secret);

// Whether an item exists under (service, user), in an unlocked collection
// or a locked one.
Result<bool> secret_exists(const std::string& service, const std::string& user);

// Removes every item under (service, user); none there is no failure.
Result<void> remove_secret(const std::string& service, const std::string& user);

// The secrets under (service, user) for each of `users`, in order, ending at
// the first failure. A missing item and one in a locked collection are told
// apart.
std::vector<Result<std::string>> look_up_secrets(const std::string& service,
                                                 const std::vector<std::string>& users);

}  // namespace quorvane
