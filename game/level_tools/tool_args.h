#pragma once
// The command line the level tools share: --help, --mode NAME, --data DIR, --scene NAME, each
// tool's own options, and the words that are not options (level names, an output file).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/level_tools/campaign.h"
#include "game/level_tools/level_session.h"

namespace ink {

class LevelMode;

struct ToolOption {
  std::string name;  // "--grid"
  bool takesValue = false;
  // Takes the value ("" for a flag); returns "" or why it is wrong, for the usage line.
  std::function<std::string(const std::string& value)> apply;
};

struct ToolCommandLine {
  std::string modeName;   // --mode
  std::string dataDir;    // the caller's default unless --data
  std::string sceneName;  // --scene; empty: the mode's own scene
  std::vector<std::string> words;
  bool help = false;
  std::string error;  // "" or the usage error
};

ToolCommandLine ParseToolArgs(int argc, const char* const* argv, const std::vector<ToolOption>& own,
                              std::string dataDir);

// "WxH" with both sides from lo to hi.
bool ParseSize(const std::string& text, int lo, int hi, int& width, int& height);
// A whole number from lo to hi, and nothing after it.
bool ParseWhole(const std::string& text, int lo, int hi, int& value);
// "A-B" (or "A"): every seed from A to B, at most `most` of them.
bool ParseSeeds(const std::string& text, size_t most, std::vector<uint32_t>& seeds);

// The mode --mode names; null with `error` set when it names none the tools know.
const LevelMode* ToolMode(const ToolCommandLine& cl, std::string& error);
// What a tool takes: the data folder, the scene, and the levels typed (all when none). "" or
// the usage error naming a level that matched nothing.
std::string ToolSelection(const LevelMode& mode, const ToolCommandLine& cl,
                          const std::vector<std::string>& typed, LevelSelection& out);
// A tool's usage text followed by the lines of the shared options (--mode, --data, --scene).
std::string ToolUsage(const char* usage);
// Prints "TOOL: WHY" and the usage to stderr; returns 2, the exit status of a usage error.
int ToolUsageError(const char* tool, const char* usage, const std::string& why);
// A level tool's line read and its mode found, or why it stops at once.
struct ToolStart {
  ToolCommandLine line;
  const LevelMode* mode = nullptr;  // set when the tool goes on
  int status = 0;                   // else its exit status: 0 after --help, 2 after a usage error
  // The mode's session on the line's data folder and scene.
  SessionDef Session() const;
};
// Prints the usage for --help, or the usage error, itself.
ToolStart StartTool(const char* tool, const char* usage, int argc, const char* const* argv,
                    const std::vector<ToolOption>& own, const std::string& defaultDataDir);

}  // namespace ink
