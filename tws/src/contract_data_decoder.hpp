#pragma once

#include "tws/records.hpp"
#include "tws/wire.hpp"

namespace tws {

// The bodies of the contract-data and symbol-samples messages, message id
// already read.
ContractDetails read_contract_details(FieldReader& reader, int server_version);
SymbolSamples read_symbol_samples(FieldReader& reader);

}  // namespace tws
