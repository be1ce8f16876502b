/*
 * Builds the numbered save keys: FamilyKey takes its text from FamilyPrefix and appends the
 * number.
 */
#include "game/shell/progress_keys.h"

#include "engine/core/check.h"

namespace ink::keys {

std::string_view FamilyPrefix(KeyFamily family) {
  switch (family) {
    case KeyFamily::UnlockedSkin:
      return "unlockedSkin";
    case KeyFamily::UnlockShown:
      return "unlockShown";
    case KeyFamily::Skin:
      return "skin";
  }
  // Reached only by a value outside the enum, since each family returns above.
  INK_CHECK(false, "unknown key family");
  return "";
}

std::string FamilyKey(KeyFamily family, int n) {
  INK_CHECK(n >= 0, "a skin number is never negative");
  std::string key(FamilyPrefix(family));
  key += std::to_string(n);
  return key;
}

}  // namespace ink::keys
