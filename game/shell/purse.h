#pragma once
// The coin purse of the whole game, one saved key ("totalCoinsDTS") for every mode and the
// menu. Game thread only (it writes the saved progress).
#include <cstdint>

namespace ink {

// Reads the purse (a missing key is 0), adds `coins` (which may be negative), writes the sum
// back and returns it. The sum stops at the 32-bit bounds instead of wrapping round, so a
// full purse never turns into a debt. Adding 0 only reads (it shows the purse). Inside a
// Prefs::Batch the write is part of the batch: a price and what it buys, a win's coins and
// its level, are stored together.
int32_t AddCoins(int32_t coins);

// a + b held within the 32-bit bounds.
int32_t SaturatingAdd(int32_t a, int32_t b);

}  // namespace ink
