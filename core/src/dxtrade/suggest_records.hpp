#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/records.hpp"

namespace quorvane {

// One suggestion of the symbol search; every member may be missing.
struct DxTradeSuggest {
  std::optional<nlohmann::json> id;  // any JSON value, null included
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> type;
};

// The search reply: {"suggests":[...]}; a reply without the member has none.
struct SuggestResponse {
  std::vector<DxTradeSuggest> suggests;
};

bool read_into(const nlohmann::json& value, DxTradeSuggest& out, std::string& error);
bool read_into(const nlohmann::json& value, SuggestResponse& out, std::string& error);

// The match of one suggestion: its id as text (a string's content, a
// number's digits, null as the empty text, anything else as compact JSON),
// then name, description and type.
SymbolMatch to_symbol_match(const DxTradeSuggest& suggest);

}  // namespace quorvane
