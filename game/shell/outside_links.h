#pragma once
// The addresses of the outside pages the game opens (the privacy policy, more games, the
// game's store page for rating), read from data/links.json: one file, so the menu, every
// mode and the review prompt's fallback open the same pages. Game thread only.
//
// The file is strict: an unknown key, a value that is not text, or an address that is not
// http(s) is one line naming the file and the key, and that page keeps the built-in address.
#include <string>

namespace ink {

struct OutsideLinks {
  std::string privacy = "https://inkfall.example/privacy";
  std::string moreGames = "https://store.inkfall.example/developer?id=Inkfall+Games";
  std::string storePage = "https://store.inkfall.example/apps/details?id=example.inkfall";
};

inline constexpr const char* kOutsideLinksFile = "links.json";

// Reads `path` over the built-in addresses; *error gets the first problem, "" when none.
OutsideLinks LoadOutsideLinks(const std::string& path, std::string* error);

// The links of the current data set, read once per data folder (and again when the file
// changes); the built-in addresses when there is no data set.
const OutsideLinks& Links();

}  // namespace ink
