/*
 * Binds JSON names to record members through constant tables, one per record, and reads by handing
 * the value to the record's table. An entry joins a reader type, a member pointer and a JSON name,
 * so a new field needs an entry here as well as a member in the struct. Orders, legs, position
 * keys and positions share one table between the document reader and the cursor reader, which
 * keeps the two forms in agreement. The tables for instruments and account metrics live inside
 * their only reader.
 */
#include "models/record_json.hpp"

namespace quorvane {

using namespace json_fields;

// Entries follow the member order of Order because the array form is matched by position: account
// is element 0, orderId element 1, lastFillTime element 26. Many neighbours have the same type, so
// swapping two still compiles and puts values in the wrong members. std::array deduces its length
// and its single element type from the list, so a new entry needs no count changed. orderId and
// orderChainId are kept as text although they use TextOrNumber rather than OptText. The last four
// entries are read but have no counterpart in the order writer.
constexpr std::array kOrderFields{
    field<OptText, &Order::account>("account"),
    field<TextOrNumber, &Order::orderId>("orderId"),
    field<OptText, &Order::orderCode>("orderCode"),
    field<OptInteger, &Order::version>("version"),
    field<OptText, &Order::clientOrderId>("clientOrderId"),
    field<OptText, &Order::actionCode>("actionCode"),
    field<OptInteger, &Order::legCount>("legCount"),
    field<OptText, &Order::type>("type"),
    field<OptText, &Order::instrument>("instrument"),
    field<OptText, &Order::status>("status"),
    field<OptBoolean, &Order::finalStatus>("finalStatus"),
    field<OptText, &Order::side>("side"),
    field<OptText, &Order::tif>("tif"),
    field<OptRecordList<OrderLeg>, &Order::legs>("legs"),
    field<OptText, &Order::issueTime>("issueTime"),
    field<OptText, &Order::transactionTime>("transactionTime"),
    field<TextOrNumber, &Order::orderChainId>("orderChainId"),
    field<LenientNumber, &Order::quantity>("quantity"),
    field<LenientNumber, &Order::limitPrice>("limitPrice"),
    field<LenientNumber, &Order::averagePrice>("averagePrice"),
    field<LenientNumber, &Order::filledQuantity>("filledQuantity"),
    field<LenientNumber, &Order::remainingQuantity>("remainingQuantity"),
    field<OptText, &Order::timeInForce>("timeInForce"),
    field<OptRawJson, &Order::instruments>("instruments"),
    field<OptInteger, &Order::createdTime>("createdTime"),
    field<OptInteger, &Order::modifiedTime>("modifiedTime"),
    field<OptInteger, &Order::lastFillTime>("lastFillTime"),
};
// The first argument is the record's name as it appears in the reader's error text.
constexpr RecordTable kOrderTable("struct Order", kOrderFields);

bool read_into(const nlohmann::json& value, Order& out, std::string& error) {
  return kOrderTable.read(value, out, error);
}

// There is no error parameter: on false the caller learns the reason by reading the same text as a
// document through read_into.
bool read_text_into(JsonCursor& cursor, Order& out) {
  return kOrderTable.read_text(cursor, out);
}

// The table for entries of Order::legs as well as for legs read alone. An eight-element array
// fills instrument first and averagePrice last, the order in which the writer also puts them out.
constexpr std::array kOrderLegFields{
    field<OptText, &OrderLeg::instrument>("instrument"),
    field<OptText, &OrderLeg::positionEffect>("positionEffect"),
    field<LenientNumber, &OrderLeg::price>("price"),
    field<LenientNumber, &OrderLeg::legRatio>("legRatio"),
    field<LenientNumber, &OrderLeg::quantity>("quantity"),
    field<LenientNumber, &OrderLeg::filledQuantity>("filledQuantity"),
    field<LenientNumber, &OrderLeg::remainingQuantity>("remainingQuantity"),
    field<LenientNumber, &OrderLeg::averagePrice>("averagePrice"),
};
constexpr RecordTable kOrderLegTable("struct OrderLeg", kOrderLegFields);

bool read_into(const nlohmann::json& value, OrderLeg& out, std::string& error) {
  return kOrderLegTable.read(value, out, error);
}

bool read_text_into(JsonCursor& cursor, OrderLeg& out) {
  return kOrderLegTable.read_text(cursor, out);
}

// Both members are OptionalText, so only the order here separates them in the array form: element
// 0 becomes instrumentId and element 1 positionCode.
constexpr std::array kPositionKeyFields{
    field<TextOrNumber, &PositionKey::instrumentId>("instrumentId"),
    field<OptText, &PositionKey::positionCode>("positionCode"),
};
constexpr RecordTable kPositionKeyTable("struct PositionKey", kPositionKeyFields);

bool read_into(const nlohmann::json& value, PositionKey& out, std::string& error) {
  return kPositionKeyTable.read(value, out, error);
}

bool read_text_into(JsonCursor& cursor, PositionKey& out) {
  return kPositionKeyTable.read_text(cursor, out);
}

// Fourteen entries, in the member order of Position. The five doubles from quantity to marginRate
// sit at array positions 3 to 7, and exchanging two of them would go unnoticed by the compiler.
// They use OptNumber, not the LenientNumber of orders and legs, so a change to one number reader
// does not reach the other records. takeProfit and stopLoss are kept as raw JSON text.
constexpr std::array kPositionFields{
    field<OptText, &Position::uid>("uid"),
    field<OptText, &Position::accountId>("accountId"),
    field<OptRecord<PositionKey>, &Position::positionKey>("positionKey"),
    field<OptNumber, &Position::quantity>("quantity"),
    field<OptNumber, &Position::cost>("cost"),
    field<OptNumber, &Position::costBasis>("costBasis"),
    field<OptNumber, &Position::openCost>("openCost"),
    field<OptNumber, &Position::marginRate>("marginRate"),
    field<OptInteger, &Position::time>("time"),
    field<OptInteger, &Position::modifiedTime>("modifiedTime"),
    field<OptText, &Position::userLogin>("userLogin"),
    field<OptRawJson, &Position::takeProfit>("takeProfit"),
    field<OptRawJson, &Position::stopLoss>("stopLoss"),
    field<OptText, &Position::symbol>("symbol"),
};
constexpr RecordTable kPositionTable("struct Position", kPositionFields);

bool read_into(const nlohmann::json& value, Position& out, std::string& error) {
  return kPositionTable.read(value, out, error);
}

bool read_text_into(JsonCursor& cursor, Position& out) {
  return kPositionTable.read_text(cursor, out);
}

// Instrument has no cursor overload, so its table is local; static constexpr makes it constant
// data instead of something rebuilt per call. The three precision members are 32-bit and use
// OptSmallInteger, where the 64-bit members of orders and positions use OptInteger. OptText fills
// std::optional<std::string> here and OptionalText in the list records.
bool read_into(const nlohmann::json& value, Instrument& out, std::string& error) {
  static constexpr std::array kFields{
      field<TextOrNumber, &Instrument::id>("id"),
      field<OptText, &Instrument::symbol>("symbol"),
      field<OptText, &Instrument::description>("description"),
      field<OptText, &Instrument::type>("type"),
      field<OptText, &Instrument::subtype>("subtype"),
      field<OptText, &Instrument::currency>("currency"),
      field<OptSmallInteger, &Instrument::currencyPrecision>("currencyPrecision"),
      field<OptSmallInteger, &Instrument::precision>("precision"),
      field<OptNumber, &Instrument::pipsSize>("pipsSize"),
      field<OptNumber, &Instrument::quantityIncrement>("quantityIncrement"),
      field<OptSmallInteger, &Instrument::quantityPrecision>("quantityPrecision"),
      field<OptNumber, &Instrument::priceIncrement>("priceIncrement"),
      field<OptNumber, &Instrument::lotSize>("lotSize"),
      field<OptNumber, &Instrument::multiplier>("multiplier"),
      field<OptBoolean, &Instrument::open>("open"),
      field<OptText, &Instrument::tradingHours>("tradingHours"),
      field<OptTextMap, &Instrument::additionalFields>("additionalFields"),
  };
  static constexpr RecordTable kTable("struct Instrument", kFields);
  return kTable.read(value, out, error);
}

// All twelve entries have the same member type and reader, so the compiler catches no mix-up
// between a name and a member; check each pair by eye when editing.
bool read_into(const nlohmann::json& value, AccountMetrics& out, std::string& error) {
  static constexpr std::array kFields{
      field<OptNumber, &AccountMetrics::availableFunds>("availableFunds"),
      field<OptNumber, &AccountMetrics::openPl>("openPl"),
      field<OptNumber, &AccountMetrics::equity>("equity"),
      field<OptNumber, &AccountMetrics::initialMargin>("initialMargin"),
      field<OptNumber, &AccountMetrics::maintenanceMargin>("maintenanceMargin"),
      field<OptNumber, &AccountMetrics::netLiquidation>("netLiquidation"),
      field<OptNumber, &AccountMetrics::cashWithoutLoan>("cashWithoutLoan"),
      field<OptNumber, &AccountMetrics::stockBuyingPower>("stockBuyingPower"),
      field<OptNumber, &AccountMetrics::settledFunds>("settledFunds"),
      field<OptNumber, &AccountMetrics::dayClosedPl>("dayClosedPl"),
      field<OptNumber, &AccountMetrics::dayNetPl>("dayNetPl"),
      field<OptNumber, &AccountMetrics::dayOpenPl>("dayOpenPl"),
  };
  static constexpr RecordTable kTable("struct AccountMetrics", kFields);
  return kTable.read(value, out, error);
}

}  // namespace quorvane
