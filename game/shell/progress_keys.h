#pragma once
// Every key of the saved progress, in one place, with the default its readers pass.
//
// The texts are the save file's format: a store written by one build must read the same in
// the next, so never rename one (not even "ShowMainManu"). Values are 32-bit integers; flags
// hold 0 or 1. Nothing is ever deleted.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/prefs.h"

namespace ink::keys {

struct Key {
  std::string_view name;
  int32_t readDefault = 0;  // what a reader gets when the key is missing
};

inline int32_t Read(const Key& key) {
  return Prefs::GetInt(key.name, key.readDefault);
}
inline void Write(const Key& key, int32_t value) {
  Prefs::SetInt(key.name, value);
}

// ---- mode 1 ----
inline constexpr Key kCurrentLevelNumberDTS{"currentLevelNumberDTS", 1};
// The level controller reads a missing pool position as 1; the next-level step reads it as 0,
// so the first write after level 65 is 1.
inline constexpr Key kRandomLevelNumberDTS{"randomLevelNumberDTS", 1};
inline constexpr int32_t kRandomLevelNumberDTSNextStepDefault = 0;
// The coin purse of the whole game, not only of mode 1.
inline constexpr Key kTotalCoinsDTS{"totalCoinsDTS", 0};
inline constexpr Key kSelectedSkin{"selectedSkin", 0};
inline constexpr Key kAvailableHints{"availableHints", 0};
inline constexpr Key kHasUserRatedDTS{"hasUserRatedDTS", 0};
inline constexpr Key kInappReviewDTS{"inappReviewDTS", 0};
// Alternate look of mode 1, written from the remote value; set only when it reads 1.
inline constexpr Key kChangeQuorlin{"changeQuorlin", 0};

// ---- main menu ----
inline constexpr Key kSdUnlocked{"sdUnlocked", 0};
inline constexpr Key kMonsterUnlocked{"monsterUnlocked", 0};
// No mode suffix, but it is mode 2's popup.
inline constexpr Key kHasShownUnlockPopup{"hasShownUnlockPopup", 0};
inline constexpr Key kHasShownUnlockPopupMonster{"hasShownUnlockPopupMonster", 0};
inline constexpr Key kRemainingVideosForSD{"remainingVideosForSD", 2};
inline constexpr Key kRemainingVideosForMonster{"remainingVideosForMonster", 2};

// ---- mode 2 ----
inline constexpr Key kCurrentLevelNumberSD{"currentLevelNumberSD", 1};
inline constexpr Key kRandomLevelNumberSD{"randomLevelNumberSD", 1};
inline constexpr Key kHintsAvailableSD{"hintsAvailableSD", 0};
inline constexpr Key kInappReviewSD{"inappReviewSD", 0};

// ---- mode 3 ----
// The main menu reads a missing level as 1; mode 3 writes 1 first when the key is missing.
inline constexpr Key kLvlNo{"lvlNo", 1};
// A marker nothing acts on; the misspelling is the saved name.
inline constexpr Key kShowMainManu{"ShowMainManu", 0};

// ---- services ----
inline constexpr Key kGameStartOneTime{"GameStartOneTime", 0};
inline constexpr Key kPolicy{"POLICY", 0};

// ---- numbered families ----
enum class KeyFamily {
  UnlockedSkin,  // "unlockedSkin" + n: skin n is owned (skin 0 counts as owned regardless)
  UnlockShown,   // "unlockShown" + n: skin n's unlocked screen has been shown
  Skin,          // "skin" + n: the main menu sold skin n; nothing reads it
};
inline constexpr int32_t kUnlockedSkinDefault = 0;
inline constexpr int32_t kUnlockShownDefault = 0;

std::string_view FamilyPrefix(KeyFamily family);
// The prefix followed by n in plain decimal: FamilyKey(KeyFamily::UnlockedSkin, 2) is
// "unlockedSkin2". n must not be negative: that can only be our own bug, so it asserts (a
// build without assertions keeps the sign, which names a key no reader uses).
std::string FamilyKey(KeyFamily family, int n);

}  // namespace ink::keys
