#pragma once

// Server versions: the client announces a range, the gateway picks one, and
// every message is laid out according to that choice.

namespace tws {

// Announced in the handshake. Past 193 the error message changes layout and
// later versions switch to a binary encoding, so 193 is our ceiling.
inline constexpr int kMinClientVersion = 100;
inline constexpr int kMaxClientVersion = 193;

// The oldest gateway whose messages we decode (TWS / IB Gateway 10.19). An
// older one is refused at connect.
inline constexpr int kMinServerVersion = 176;

// Layout changes between kMinServerVersion and kMaxClientVersion.
namespace version {
inline constexpr int kFaProfileDesupport = 177;           // open order drops faProfile
inline constexpr int kPendingPriceRevision = 178;         // execution gains pendingPriceRevision
inline constexpr int kFundDataFields = 179;               // contract data gains fund fields
inline constexpr int kLastTradeDate = 182;                // contract data gains lastTradeDate
inline constexpr int kCustomerAccount = 183;              // open order gains customerAccount
inline constexpr int kProfessionalCustomer = 184;         // open order gains professionalCustomer
inline constexpr int kBondAccruedInterest = 185;          // open order gains bondAccruedInterest
inline constexpr int kIneligibilityReasons = 186;         // contract data gains reasons
inline constexpr int kRfqFields = 187;                    // cancel order gains CME tags (187-189)
inline constexpr int kIncludeOvernight = 189;             // open order gains includeOvernight
inline constexpr int kUndoRfqFields = 190;                // cancel order loses them again
inline constexpr int kCmeTaggingFields = 192;             // cancel order without version field
inline constexpr int kCmeTaggingFieldsInOpenOrder = 193;  // open order gains extOperator...
}  // namespace version

}  // namespace tws
