#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "models/records.hpp"

// The records as the program writes them in its JSON documents: each member
// under its record field name (for the records that mirror DXtrade JSON, the
// platform's own key), absent values and numbers that are not finite as null,
// raw JSON members embedded as the JSON they hold. Found by nlohmann's
// argument-dependent lookup, so lists of records convert as they stand:
//   nlohmann::json document = state.positions;
namespace quorvane {

void to_json(nlohmann::json& out, const OrderLeg& leg);
void to_json(nlohmann::json& out, const Order& order);
void to_json(nlohmann::json& out, const PositionKey& key);
void to_json(nlohmann::json& out, const Position& position);
void to_json(nlohmann::json& out, const Instrument& instrument);
void to_json(nlohmann::json& out, const AccountMetrics& metrics);
void to_json(nlohmann::json& out, const Account& account);
void to_json(nlohmann::json& out, const Quote& quote);
void to_json(nlohmann::json& out, const SymbolMatch& match);
void to_json(nlohmann::json& out, const Fill& fill);
void to_json(nlohmann::json& out, const ShortLocateOffer& offer);
void to_json(nlohmann::json& out, const ShortLocate& locate);

// One document on one line, keys sorted. Texts that are not UTF-8 (a
// connector may fill records with any bytes) have those bytes replaced by
// U+FFFD instead of failing the output; DEL and the C1 controls, which JSON
// lets stand raw, are escaped like the other controls.
void write_json_document(const nlohmann::json& document, std::ostream& out);

}  // namespace quorvane
