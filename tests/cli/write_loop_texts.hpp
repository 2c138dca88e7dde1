#pragma once

// The two configurations the config writer loop rewrites in turn.

namespace quorvane::testing {

inline constexpr const char* kFirstConfig =
    "[broker]\nbroker_type = \"dxtrade\"\nbase_url = \"https://first.example\"\n"
    "username = \"demo\"\npassword = \"demo\"\n\n[account]\nid = \"DXP-1001\"\n";

inline constexpr const char* kSecondConfig =
    "[broker]\nbroker_type = \"ibkr\"\nbase_url = \"https://second.example\"\n"
    "gateway_address = \"127.0.0.1:4002\"\n\n[account]\nid = \"DU111\"\nallow_live = true\n";

}  // namespace quorvane::testing
