#pragma once
// The command line the level tools share: --help, --data DIR, --scene NAME, each tool's own
// options, and the words that are not options (level names, an output file).
#include <functional>
#include <string>
#include <vector>

namespace ink {

struct ToolOption {
  std::string name;  // "--grid"
  bool takesValue = false;
  // Takes the value ("" for a flag); returns "" or why it is wrong, for the usage line.
  std::function<std::string(const std::string& value)> apply;
};

struct ToolCommandLine {
  std::string dataDir;    // the caller's default unless --data
  std::string sceneName;  // the caller's default unless --scene
  std::vector<std::string> words;
  bool help = false;
  std::string error;  // "" or the usage error
};

ToolCommandLine ParseToolArgs(int argc, const char* const* argv, const std::vector<ToolOption>& own,
                              std::string dataDir, std::string sceneName);

// "WxH" with both sides from lo to hi.
bool ParseSize(const std::string& text, int lo, int hi, int& width, int& height);

}  // namespace ink
