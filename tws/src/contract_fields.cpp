/*
 * Fills a Contract with eleven fields taken from the reader in wire order; the caller reads on
 * from the next field, and a failure stays in the reader.
 */
#include "contract_fields.hpp"

namespace tws {

Contract read_contract_fields(FieldReader& reader) {
  Contract c;
  c.conId = reader.read_int();
  c.symbol = reader.read_string();
  c.secType = reader.read_string();
  c.lastTradeDateOrContractMonth = reader.read_string();
  c.strike = reader.read_double();
  c.right = reader.read_string();
  c.multiplier = reader.read_string();
  c.exchange = reader.read_string();
  c.currency = reader.read_string();
  c.localSymbol = reader.read_string();
  c.tradingClass = reader.read_string();
  return c;
}

}  // namespace tws
