// Arbitrary bytes as one push frame: cut, decoded and applied to a fresh
// state, with the diagnostic lines on so that their cuts and dumps run too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "dxtrade/push/push_dispatch.hpp"
#include "dxtrade/push/push_frame.hpp"
#include "state/broker_state.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUORVANE_DEBUG", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  quorvane::BrokerState state = quorvane::new_state();
  for (quorvane::PushMessage& message : quorvane::parse_push_frame(frame).messages) {
    quorvane::apply_push_message(state, std::move(message));
  }
  return 0;
}
