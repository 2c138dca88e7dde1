// The requests of a logged-in session, and the pushes that follow them on
// the session's own push connections.
#include "dxtrade/platform.hpp"

namespace quorvane::sandbox::dxtrade {

// Checks the session once, CSRF token included, then hands the request to the method for its
// endpoint, so those methods can rely on a valid session id. What they want to push is turned into
// frames at once but delivered from the reply's after_written callback, which finds the session's
// subscribers at that later moment. That callback locks mutex_, so it must run on a thread that
// does not already hold it.
HttpReply Platform::session_request(Endpoint endpoint, const HttpRequest& request) {
  auto session = session_of(request, true);
  if (auto* refusal = std::get_if<HttpReply>(&session)) {
    return *refusal;
  }
  const std::string& session_id = std::get<std::string>(session);
  switch (endpoint) {
    case Endpoint::OrderPrecheck:
      return order_precheck(request);
    case Endpoint::OrderPlace:
      return place_order(request, session_id);
    case Endpoint::OrderCancel:
      return cancel_order(request, session_id);
    case Endpoint::PositionClose:
      return close_position(request, session_id);
    case Endpoint::OrderHistory:
      return order_history(request, session_id);
    case Endpoint::Suggest:
      return suggest(request);
    case Endpoint::InstrumentInfo:
      return instrument_info(request);
    case Endpoint::InstrumentsSubscribe:
      return subscribe_instruments(request, session_id);
    case Endpoint::MarketDataSubscribe:
      return subscribe_market_data(request, session_id);
    case Endpoint::ShortLocateIssue:
      return issue_locate(request, session_id);
    case Endpoint::ShortLocateAccept:
      return accept_locate(request, session_id);
    case Endpoint::ShortLocateDecline:
      return decline_locate(request, session_id);
    default:
      return error_reply(404, "NOT_FOUND", request.path);
  }
}

void Platform::push_after(HttpReply& reply, const std::string& session_id,
                          const std::vector<PushMessage>& messages,
                          std::optional<CloseMode> close) {
  // The callback captures this, so the platform must outlive the reply. It is assigned, not
  // chained: a second push_after on the same reply would replace the first.
  reply.after_written = [this, session_id, delivery = PushDelivery{framed(messages), close}] {
    std::lock_guard lock(mutex_);
    deliver(session_id, delivery);
  };
}

void Platform::deliver(const std::string& session_id, const PushDelivery& delivery) {
  // Sinks run while mutex_ is held, so a sink that locks it again on the same thread would
  // deadlock.
  for (const auto& [number, subscriber] : subscribers_) {
    if (subscriber.session_id == session_id) {
      subscriber.sink(delivery);
    }
  }
}

}  // namespace quorvane::sandbox::dxtrade
