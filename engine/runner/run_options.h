#pragma once
// The command line: what tests, tools and bots rely on.
//   inkfall [--headless] [--scene NAME] [--data DIR] [--user-dir DIR] [--remote-config FILE]
//           [--seed N] [--input FILE] [--frames N] [--screenshot FILE@FRAME] [--log FILE]
//           [--size WxH] [--quality N] [--verbose]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ink {

struct RunOptions {
  bool headless = false;     // no window, no audio device, a virtual clock at 60 frames/s
  std::string scene;         // empty: the project's first scene
  std::string dataDir;       // empty: the data folder the game was built with
  std::string userDir;       // empty: the desktop's per-user folder for the game
  std::string remoteConfig;  // empty: USERDIR/remote-config.json
  std::optional<uint32_t> seed;
  std::string inputScript;
  std::string recordFile;  // the session's input written here as an input script
  long frames = -1;        // stop after this many frames; -1 runs until quit
  std::string screenshotFile;
  long screenshotFrame = -1;
  std::string logFile;
  int width = 1280, height = 720;  // pixels
  bool sizeGiven = false;          // --size was given: the window file's size is not used
  int quality = -1;      // 0 (low) to 2 (high) holds that graphics quality; -1: the device decides
  bool verbose = false;  // every log line on the terminal, not only warnings and errors
  bool help = false;
};

// "" or one line saying what is wrong.
std::string ParseCommandLine(const std::vector<std::string>& args, RunOptions& out);
const char* UsageText();

}  // namespace ink
