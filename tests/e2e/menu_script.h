#pragma once
// Pieces of the input scripts the end-to-end tests drive the real game with.
#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace ink {

// From launch into mode 1: the splash, the privacy notice accepted, the mode's menu button.
inline constexpr char kIntoModeOne[] =
    "wait 170\n"
    "click Canvas/PrivacyNotice/Card/Accept\n"
    "click Canvas/Modes/ModeDTS\n";

// Mode 1 level 1's stored solution, as a script fragment.
inline std::string LevelOneSolution() {
  return ReadText(std::filesystem::path(INKFALL_TEST_DATA_DIR) / "levels" / "dts" /
                  "level_01.solution.txt");
}

}  // namespace ink
