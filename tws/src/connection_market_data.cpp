// Market data, the day's completed orders, execution listings and the P&L of
// one position: their requests and the routing of their answers.

#include <algorithm>
#include <utility>

#include "connection.hpp"
#include "market_data_requests.hpp"
#include "overloaded.hpp"

namespace tws {
namespace {

Error gateway_error(const Notice& notice) {
  return Error{ErrorKind::Gateway,
               "TWS error " + std::to_string(notice.code) + ": " + notice.message, notice.code};
}

}  // namespace

Result<void> Connection::market_data_type(MarketDataKind kind) {
  return send(request::market_data_type(kind));
}

Result<Subscription<MarketDataItem>> Connection::market_data(const Contract& contract,
                                                             Receiver<MarketDataItem> receive) {
  // A stream: no idle limit, cancelled at the gateway when released.
  return subscribe_by_id<MarketDataItem>(
      [&](int ticker_id) { return request::market_data(ticker_id, contract); },
      &request::cancel_market_data, std::nullopt, std::move(receive));
}

Result<Subscription<CompletedOrder>> Connection::completed_orders(bool api_only) {
  // The protocol has no cancel for this request; releasing frees the slot.
  return subscribe_to_slot(&Connection::completed_orders_, request::completed_orders(api_only),
                           std::nullopt, "completed-orders", Receiver<CompletedOrder>{});
}

Result<Subscription<ExecutionsItem>> Connection::executions(const ExecutionFilter& filter) {
  // The protocol has no cancel for this request.
  return subscribe_by_id<ExecutionsItem>(
      [&](int req_id) {
        // Listed before the request leaves, so that no commission report of
        // its answer can come first.
        std::lock_guard lock(mutex_);
        execution_listings_.push_back(req_id);
        return request::executions(req_id, filter);
      },
      nullptr, settings_.answer_timeout);
}

Result<Subscription<PnLSingle>> Connection::pnl_single(std::string_view account,
                                                       std::string_view model_code, int con_id) {
  return subscribe_by_id<PnLSingle>(
      [&](int req_id) { return request::pnl_single(req_id, account, model_code, con_id); },
      &request::cancel_pnl_single, std::nullopt);
}

bool Connection::route_market_data(IncomingMessage& message) {
  const auto to_ticker = [this](int ticker_id, auto& m) {
    to_request(ticker_id, MarketDataItem(std::move(m)));
    return true;
  };
  return std::visit(Overloaded{
                        [&](TickPrice& m) { return to_ticker(m.tickerId, m); },
                        [&](TickSize& m) { return to_ticker(m.tickerId, m); },
                        [&](TickString& m) { return to_ticker(m.tickerId, m); },
                        [&](TickGeneric& m) { return to_ticker(m.tickerId, m); },
                        [&](TickReqParams& m) { return to_ticker(m.tickerId, m); },
                        [&](MarketDataType& m) { return to_ticker(m.reqId, m); },
                        [&](TickSnapshotEnd& m) { return to_ticker(m.reqId, m); },
                        [this](CompletedOrder& m) {
                          if (auto listing = current(completed_orders_)) {
                            listing->push(std::move(m));
                          }
                          return true;
                        },
                        [this](CompletedOrdersEnd&) {
                          end_listing(&Connection::completed_orders_);
                          return true;
                        },
                        [this](ExecutionDetails& m) {
                          // An answer to a listing; executions TWS pushes on its own carry -1.
                          if (m.reqId == -1 || !find_request(m.reqId)) {
                            return false;
                          }
                          to_request(m.reqId, ExecutionsItem(std::move(m)));
                          return true;
                        },
                        [this](ExecutionDetailsEnd& m) {
                          {
                            std::lock_guard lock(mutex_);
                            std::erase(execution_listings_, m.reqId);
                          }
                          end_request(m.reqId, std::nullopt);
                          return true;
                        },
                        [this](PnLSingle& m) {
                          to_request(m.reqId, m);
                          return true;
                        },
                        [](auto&) { return false; },
                    },
                    message);
}

bool Connection::route_ticker_notice(const Notice& notice) {
  if (notice.id == -1) {
    return false;
  }
  auto ticker = std::dynamic_pointer_cast<detail::Channel<MarketDataItem>>(find_request(notice.id));
  if (!ticker) {
    return false;
  }
  if (is_market_data_warning(notice.code)) {
    ticker->push(MarketDataItem(notice));
    return true;
  }
  // TWS has ended the ticker: it leaves the registry before its last item is
  // handed on, so a release racing with that item sends no cancel for it.
  {
    std::lock_guard lock(mutex_);
    if (auto found = requests_.find(notice.id); found != requests_.end()) {
      requests_.erase(found);
    }
  }
  ticker->push(MarketDataItem(notice));
  ticker->finish(gateway_error(notice));
  return true;
}

void Connection::to_execution_listings(const CommissionReport& report) {
  std::vector<int> listings;
  {
    std::lock_guard lock(mutex_);
    listings = execution_listings_;
  }
  for (const int req_id : listings) {
    to_request(req_id, ExecutionsItem(report));
  }
}

}  // namespace tws
