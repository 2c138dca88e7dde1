#pragma once

// Plain records of the TWS API. Field names follow the protocol's own names
// so that they can be checked against its documentation. std::optional marks
// the values a gateway may leave unset.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tws {

struct TagValue {
  std::string tag;
  std::string value;
};

struct ComboLeg {
  int conId = 0;
  int ratio = 0;
  std::string action;
  std::string exchange;
  int openClose = 0;
  int shortSaleSlot = 0;
  std::string designatedLocation;
  int exemptCode = -1;
};

struct DeltaNeutralContract {
  int conId = 0;
  double delta = 0;
  double price = 0;
};

struct Contract {
  int conId = 0;
  std::string symbol;
  std::string secType;
  std::string lastTradeDateOrContractMonth;
  double strike = 0;
  std::string right;
  std::string multiplier;
  std::string exchange;
  std::string primaryExch;
  std::string currency;
  std::string localSymbol;
  std::string tradingClass;
  bool includeExpired = false;
  std::string secIdType;
  std::string secId;
  std::string issuerId;
  // Matching symbols only: the gateway's description of the contract.
  std::string description;
  std::string comboLegsDescrip;
  std::vector<ComboLeg> comboLegs;
  std::optional<DeltaNeutralContract> deltaNeutralContract;
};

// One condition of a conditional order; which members carry meaning depends
// on `type` (1 price, 3 time, 4 margin, 5 execution, 6 volume, 7 percent change).
struct OrderCondition {
  int type = 0;
  bool isConjunctionAnd = true;
  bool isMore = false;
  std::string value;  // price, percentage, time, margin or volume as sent
  int conId = 0;
  std::string exchange;
  int triggerMethod = 0;
  std::string secType;  // execution condition
  std::string symbol;   // execution condition
};

struct SoftDollarTier {
  std::string name;
  std::string value;
  std::string displayName;
};

struct Order {
  int orderId = 0;
  int clientId = 0;
  std::int64_t permId = 0;
  std::string action;
  std::optional<double> totalQuantity;
  std::string orderType;
  std::optional<double> lmtPrice;
  std::optional<double> auxPrice;
  std::string tif;
  std::string ocaGroup;
  std::string account;
  std::string openClose;
  int origin = 0;
  std::string orderRef;
  // TWS keeps an order that is not transmitted without sending it on.
  bool transmit = true;
  bool outsideRth = false;
  bool hidden = false;
  double discretionaryAmt = 0;
  std::string goodAfterTime;
  std::string faGroup;
  std::string faMethod;
  std::string faPercentage;
  std::string faProfile;  // only from gateways before version 177
  std::string modelCode;
  std::string goodTillDate;
  std::string rule80A;
  std::optional<double> percentOffset;
  std::string settlingFirm;
  int shortSaleSlot = 0;
  std::string designatedLocation;
  int exemptCode = -1;
  int auctionStrategy = 0;
  std::optional<double> startingPrice;
  std::optional<double> stockRefPrice;
  std::optional<double> delta;
  std::optional<double> stockRangeLower;
  std::optional<double> stockRangeUpper;
  bool overridePercentageConstraints = false;
  std::optional<int> displaySize;
  bool blockOrder = false;
  bool sweepToFill = false;
  bool allOrNone = false;
  std::optional<int> minQty;
  int ocaType = 0;
  bool eTradeOnly = false;
  bool firmQuoteOnly = false;
  std::optional<double> nbboPriceCap;
  int parentId = 0;
  int triggerMethod = 0;
  std::optional<double> volatility;
  std::optional<int> volatilityType;
  std::string deltaNeutralOrderType;
  std::optional<double> deltaNeutralAuxPrice;
  int deltaNeutralConId = 0;
  std::string deltaNeutralSettlingFirm;
  std::string deltaNeutralClearingAccount;
  std::string deltaNeutralClearingIntent;
  std::string deltaNeutralOpenClose;
  bool deltaNeutralShortSale = false;
  int deltaNeutralShortSaleSlot = 0;
  std::string deltaNeutralDesignatedLocation;
  bool continuousUpdate = false;
  std::optional<int> referencePriceType;
  std::optional<double> trailStopPrice;
  std::optional<double> trailingPercent;
  std::optional<double> basisPoints;
  std::optional<int> basisPointsType;
  std::vector<std::optional<double>> orderComboLegPrices;
  std::vector<TagValue> smartComboRoutingParams;
  std::optional<int> scaleInitLevelSize;
  std::optional<int> scaleSubsLevelSize;
  std::optional<double> scalePriceIncrement;
  std::optional<double> scalePriceAdjustValue;
  std::optional<int> scalePriceAdjustInterval;
  std::optional<double> scaleProfitOffset;
  bool scaleAutoReset = false;
  std::optional<int> scaleInitPosition;
  std::optional<int> scaleInitFillQty;
  bool scaleRandomPercent = false;
  std::string scaleTable;
  std::string activeStartTime;
  std::string activeStopTime;
  std::string hedgeType;
  std::string hedgeParam;
  bool optOutSmartRouting = false;
  std::string clearingAccount;
  std::string clearingIntent;
  bool notHeld = false;
  std::string algoStrategy;
  std::vector<TagValue> algoParams;
  std::string algoId;
  bool solicited = false;
  bool whatIf = false;
  bool randomizeSize = false;
  bool randomizePrice = false;
  int referenceContractId = 0;
  bool isPeggedChangeAmountDecrease = false;
  double peggedChangeAmount = 0;
  double referenceChangeAmount = 0;
  std::string referenceExchangeId;
  std::vector<OrderCondition> conditions;
  bool conditionsIgnoreRth = false;
  bool conditionsCancelOrder = false;
  std::string adjustedOrderType;
  std::optional<double> triggerPrice;
  std::optional<double> lmtPriceOffset;
  std::optional<double> adjustedStopPrice;
  std::optional<double> adjustedStopLimitPrice;
  std::optional<double> adjustedTrailingAmount;
  int adjustableTrailingUnit = 0;
  SoftDollarTier softDollarTier;
  std::optional<double> cashQty;
  std::string mifid2DecisionMaker;
  std::string mifid2DecisionAlgo;
  std::string mifid2ExecutionTrader;
  std::string mifid2ExecutionAlgo;
  bool dontUseAutoPriceForHedge = false;
  bool isOmsContainer = false;
  bool discretionaryUpToLimitPrice = false;
  std::optional<bool> usePriceMgmtAlgo;  // absent: TWS's own preset
  std::optional<int> duration;
  std::optional<int> postToAts;
  bool autoCancelParent = false;
  std::string advancedErrorOverride;
  std::string manualOrderTime;
  std::optional<int> minTradeQty;
  std::optional<int> minCompeteSize;
  std::optional<double> competeAgainstBestOffset;
  std::optional<double> midOffsetAtWhole;
  std::optional<double> midOffsetAtHalf;
  std::string customerAccount;
  bool professionalCustomer = false;
  std::string bondAccruedInterest;
  bool includeOvernight = false;
  std::string extOperator;
  std::optional<int> manualOrderIndicator;
};

struct OrderState {
  std::string status;
  // Margin figures of a what-if order, as the gateway formats them; empty
  // where it sent the unset value.
  std::string initMarginBefore;
  std::string maintMarginBefore;
  std::string equityWithLoanBefore;
  std::string initMarginChange;
  std::string maintMarginChange;
  std::string equityWithLoanChange;
  std::string initMarginAfter;
  std::string maintMarginAfter;
  std::string equityWithLoanAfter;
  std::optional<double> commission;
  std::optional<double> minCommission;
  std::optional<double> maxCommission;
  std::string commissionCurrency;
  std::string warningText;
};

// The margin and commission figures of a what-if order; absent where TWS
// left a value unset.
struct OrderPreview {
  std::optional<double> initMarginBefore;
  std::optional<double> maintMarginBefore;
  std::optional<double> equityWithLoanBefore;
  std::optional<double> initMarginChange;
  std::optional<double> maintMarginChange;
  std::optional<double> equityWithLoanChange;
  std::optional<double> initMarginAfter;
  std::optional<double> maintMarginAfter;
  std::optional<double> equityWithLoanAfter;
  std::optional<double> commission;
  std::optional<double> minCommission;
  std::optional<double> maxCommission;
  std::string commissionCurrency;
  std::string warningText;
};

// What a cancel request carries besides the order id.
struct OrderCancel {
  std::string manualOrderCancelTime;
  std::string extOperator;
  std::optional<int> manualOrderIndicator;
};

struct Execution {
  int orderId = 0;
  std::string execId;
  std::string time;
  std::string acctNumber;
  std::string exchange;
  std::string side;
  std::optional<double> shares;
  double price = 0;
  std::int64_t permId = 0;
  int clientId = 0;
  int liquidation = 0;
  std::optional<double> cumQty;
  double avgPrice = 0;
  std::string orderRef;
  std::string evRule;
  std::optional<double> evMultiplier;
  std::string modelCode;
  int lastLiquidity = 0;
  bool pendingPriceRevision = false;
};

// ---- Messages a gateway sends ----

struct OpenOrder {
  int orderId = 0;
  Contract contract;
  Order order;
  OrderState orderState;
};

struct OrderStatus {
  int orderId = 0;
  std::string status;
  std::optional<double> filled;
  std::optional<double> remaining;
  double avgFillPrice = 0;
  std::int64_t permId = 0;
  int parentId = 0;
  double lastFillPrice = 0;
  int clientId = 0;
  std::string whyHeld;
  std::optional<double> mktCapPrice;
};

struct ExecutionDetails {
  int reqId = -1;
  Contract contract;
  Execution execution;
};

struct CommissionReport {
  std::string execId;
  double commission = 0;
  std::string currency;
  std::optional<double> realizedPNL;
  std::optional<double> yield;
  int yieldRedemptionDate = 0;
};

struct IneligibilityReason {
  std::string id;
  std::string description;
};

// One answer item of a contract-details request.
struct ContractDetails {
  int reqId = 0;
  Contract contract;
  std::string lastTradeDate;
  std::string marketName;
  double minTick = 0;
  std::string orderTypes;
  std::string validExchanges;
  int priceMagnifier = 0;
  int underConId = 0;
  std::string longName;
  std::string contractMonth;
  std::string industry;
  std::string category;
  std::string subcategory;
  std::string timeZoneId;
  // TWS writes the sessions of several days separated by semicolons; one
  // entry per day here.
  std::vector<std::string> tradingHours;
  std::vector<std::string> liquidHours;
  std::string evRule;
  std::optional<double> evMultiplier;
  std::vector<TagValue> secIdList;
  int aggGroup = 0;
  std::string underSymbol;
  std::string underSecType;
  std::string marketRuleIds;
  std::string realExpirationDate;
  std::string stockType;
  std::optional<double> minSize;
  std::optional<double> sizeIncrement;
  std::optional<double> suggestedSizeIncrement;
  // Mutual funds only, in wire order: name, family, type, front load, back
  // load, back-load interval, management fee, then the three closed flags
  // as "0"/"1", notify amount, minimum initial and subsequent purchase,
  // blue-sky states and territories, distribution policy, asset type.
  std::vector<std::string> fundFields;
  std::vector<IneligibilityReason> ineligibilityReasons;
};

struct ContractDetailsEnd {
  int reqId = 0;
};

// One contract of a matching-symbols answer.
struct ContractDescription {
  Contract contract;  // conId, symbol, secType, primaryExch, currency, description, issuerId
  std::vector<std::string> derivativeSecTypes;
};

struct SymbolSamples {
  int reqId = 0;
  std::vector<ContractDescription> contracts;
};

struct Position {
  std::string account;
  Contract contract;
  std::optional<double> position;  // absent when the gateway sent no number
  double avgCost = 0;
};

struct AccountSummaryItem {
  int reqId = 0;
  std::string account;
  std::string tag;
  std::string value;
  std::string currency;
};

struct PnL {
  int reqId = 0;
  double dailyPnL = 0;
  std::optional<double> unrealizedPnL;
  std::optional<double> realizedPnL;
};

// An error or notice message. `id` is -1 for the connection, a request id,
// or an order id.
struct Notice {
  int id = -1;
  int code = 0;
  std::string message;
  std::string advancedOrderRejectJson;
};

struct ManagedAccounts {
  std::vector<std::string> accounts;
};

struct NextValidId {
  int orderId = 0;
};

struct PositionEnd {};
struct OpenOrderEnd {};
struct AccountSummaryEnd {
  int reqId = 0;
};

// ---- Market data ----

// What a price tick's attribute mask says.
struct TickAttributes {
  bool canAutoExecute = false;
  bool pastLimit = false;
  bool preOpen = false;
};

// Tick types of the prices, sizes and times a ticker streams; the delayed
// kinds carry the same values for a ticker on delayed data.
namespace tick {
inline constexpr int kBidSize = 0;
inline constexpr int kBid = 1;
inline constexpr int kAsk = 2;
inline constexpr int kAskSize = 3;
inline constexpr int kLast = 4;
inline constexpr int kLastSize = 5;
inline constexpr int kHigh = 6;
inline constexpr int kLow = 7;
inline constexpr int kVolume = 8;
inline constexpr int kClose = 9;
inline constexpr int kOpen = 14;
inline constexpr int kLastTimestamp = 45;
inline constexpr int kHalted = 49;
inline constexpr int kDelayedBid = 66;
inline constexpr int kDelayedAsk = 67;
inline constexpr int kDelayedLast = 68;
inline constexpr int kDelayedBidSize = 69;
inline constexpr int kDelayedAskSize = 70;
inline constexpr int kDelayedLastSize = 71;
inline constexpr int kDelayedHigh = 72;
inline constexpr int kDelayedLow = 73;
inline constexpr int kDelayedVolume = 74;
inline constexpr int kDelayedClose = 75;
inline constexpr int kDelayedOpen = 76;
inline constexpr int kDelayedLastTimestamp = 88;
inline constexpr int kDelayedHalted = 90;
}  // namespace tick

// The market-data types of reqMarketDataType and of the marketDataType message.
enum class MarketDataKind : int { Live = 1, Frozen = 2, Delayed = 3, DelayedFrozen = 4 };

struct TickPrice {
  int tickerId = 0;
  int tickType = 0;
  // -1 when the market has no price now; absent when unset.
  std::optional<double> price;
  std::optional<double> size;
  TickAttributes attributes;
};

struct TickSize {
  int tickerId = 0;
  int tickType = 0;
  std::optional<double> size;
};

// The last-trade time (Unix seconds as text) and other text ticks.
struct TickString {
  int tickerId = 0;
  int tickType = 0;
  std::string value;
};

// Halted (1) or not (0), and other numeric ticks.
struct TickGeneric {
  int tickerId = 0;
  int tickType = 0;
  std::optional<double> value;
};

struct TickReqParams {
  int tickerId = 0;
  std::optional<double> minTick;
  std::string bboExchange;
  int snapshotPermissions = 0;
};

// Which data a ticker gets; with delayed requested, TWS answers per ticker.
struct MarketDataType {
  int reqId = 0;
  int marketDataType = 0;
};

struct TickSnapshotEnd {
  int reqId = 0;
};

// A finished order of the day, as reqCompletedOrders lists it: no order id
// or client id, its state after the order fields.
struct CompletedOrder {
  Contract contract;
  Order order;  // autoCancelParent and the what-if free fields are read into it
  OrderState orderState;
  std::string autoCancelDate;
  std::optional<double> filledQuantity;
  int refFuturesConId = 0;
  std::string shareholder;
  bool imbalanceOnly = false;
  bool routeMarketableToBbo = false;
  std::int64_t parentPermId = 0;
  std::string completedTime;  // "20250425 15:23:54 America/New_York"
  std::string completedStatus;
};

struct CompletedOrdersEnd {};

struct ExecutionDetailsEnd {
  int reqId = 0;
};

// Which executions reqExecutions lists; an empty text or absent id matches all.
struct ExecutionFilter {
  std::optional<int> clientId;
  std::string acctCode;
  std::string time;  // "yyyymmdd-hh:mm:ss", executions from then on
  std::string symbol;
  std::string secType;
  std::string exchange;
  std::string side;
};

struct PnLSingle {
  int reqId = 0;
  std::optional<double> pos;
  std::optional<double> dailyPnL;
  std::optional<double> unrealizedPnL;
  std::optional<double> realizedPnL;
  std::optional<double> value;
};

// A message whose identifier this library does not read; skipped.
struct UnhandledMessage {
  int id = 0;
};

using IncomingMessage =
    std::variant<OpenOrder, OrderStatus, ExecutionDetails, CommissionReport, Position, PositionEnd,
                 AccountSummaryItem, AccountSummaryEnd, PnL, Notice, ManagedAccounts, NextValidId,
                 OpenOrderEnd, ContractDetails, ContractDetailsEnd, SymbolSamples, TickPrice,
                 TickSize, TickString, TickGeneric, TickReqParams, MarketDataType, TickSnapshotEnd,
                 CompletedOrder, CompletedOrdersEnd, ExecutionDetailsEnd, PnLSingle,
                 UnhandledMessage>;

// Items of the subscriptions.
using OpenOrdersItem = std::variant<OpenOrder, OrderStatus>;
using OrderUpdate =
    std::variant<OpenOrder, OrderStatus, ExecutionDetails, CommissionReport, Notice>;
// A ticker's items: its ticks, the data type it got, and the warnings about
// it; a fatal error is its last item.
using MarketDataItem = std::variant<TickPrice, TickSize, TickString, TickGeneric, TickReqParams,
                                    MarketDataType, TickSnapshotEnd, Notice>;
// Executions and the commission reports TWS sends with them.
using ExecutionsItem = std::variant<ExecutionDetails, CommissionReport>;

// Whether an error code only informs (farm connection notices, connectivity
// lost and restored, other warnings) rather than reports a failure.
bool is_informational(int code);

// Whether a notice about an order leaves it alive: the informational codes
// and order warnings such as 399 (held until the market opens).
bool is_order_warning(int code);

// Whether a notice about a ticker leaves it streaming: 10167 (delayed data
// shown instead), 10090 (part of the data not subscribed) and the like.
bool is_market_data_warning(int code);

// A what-if answer's figures: margins arrive as text, commissions as numbers;
// empty text and the unset maximum read as absent.
OrderPreview preview_of(const OrderState& state);

}  // namespace tws
