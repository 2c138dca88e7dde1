/*
 * Reads symbol search replies through constexpr field tables and converts each suggestion to a
 * SymbolMatch. An id keeps its JSON form while it is read and becomes text only in
 * to_symbol_match.
 */
#include "dxtrade/suggest_records.hpp"

#include "models/json_fields.hpp"

namespace quorvane {

using namespace json_fields;

namespace {

// Any value, null included, kept as it is; only a missing key is absent.
struct OptAnyJson {
  static bool read(const Json& value, std::optional<Json>& out, std::string&) {
    out = value;
    return true;
  }
};

}  // namespace

bool read_into(const nlohmann::json& value, DxTradeSuggest& out, std::string& error) {
  // Ties each JSON key to its reader and its member; a new member of the struct is not read until
  // it has an entry here.
  static constexpr std::array kFields{
      field<OptAnyJson, &DxTradeSuggest::id>("id"),
      field<OptText, &DxTradeSuggest::name>("name"),
      field<OptText, &DxTradeSuggest::description>("description"),
      field<OptText, &DxTradeSuggest::type>("type"),
  };
  static constexpr RecordTable kTable("struct DxTradeSuggest", kFields);
  return kTable.read(value, out, error);
}

bool read_into(const nlohmann::json& value, SuggestResponse& out, std::string& error) {
  static constexpr std::array kFields{
      field<RecordList<DxTradeSuggest>, &SuggestResponse::suggests>("suggests"),
  };
  static constexpr RecordTable kTable("struct SuggestResponse", kFields);
  return kTable.read(value, out, error);
}

SymbolMatch to_symbol_match(const DxTradeSuggest& suggest) {
  SymbolMatch match;
  // An id of JSON null passes this test and becomes the empty text; a missing id leaves match.id
  // as SymbolMatch starts it.
  if (suggest.id) {
    match.id = json_as_text(*suggest.id);
  }
  match.name = suggest.name;
  match.description = suggest.description;
  match.type = suggest.type;
  return match;
}

}  // namespace quorvane
