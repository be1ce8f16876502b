#include "game/shell/purse.h"

#include <limits>

#include "game/shell/progress_keys.h"

namespace ink {

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t(a) + int64_t(b);
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(sum);
}

int32_t AddCoins(int32_t coins) {
  const int32_t total = SaturatingAdd(keys::Read(keys::kTotalCoinsDTS), coins);
  // Showing the purse writes nothing: a stored value the game cannot read (text from a newer
  // build) stays as it is until coins really change.
  if (coins != 0) keys::Write(keys::kTotalCoinsDTS, total);
  return total;
}

}  // namespace ink
