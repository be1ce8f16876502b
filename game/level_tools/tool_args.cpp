/*
 * Turns a tool's command line into a ToolStart: StartTool parses the words, answers --help itself,
 * then looks up the mode, leaving either a mode to run with or an exit status. Errors travel as
 * strings, empty meaning none, and the first one ends the parsing. ToolSelection and
 * ToolStart::Session then carry the data folder and scene from the parsed line to the levels and
 * the session. The number parsers write their results only when they return true.
 */
#include "game/level_tools/tool_args.h"

#include <cstdio>

#include "game/level_tools/level_mode.h"

namespace ink {

ToolCommandLine ParseToolArgs(int argc, const char* const* argv, const std::vector<ToolOption>& own,
                              std::string dataDir) {
  ToolCommandLine cl;
  cl.dataDir = std::move(dataDir);
  std::vector<ToolOption> options = own;
  // The shared options write into cl by reference, so the list must not outlive this call.
  options.push_back({"--mode", true, [&cl](const std::string& v) {
                       cl.modeName = v;
                       return std::string(v.empty() ? "--mode needs a name" : "");
                     }});
  options.push_back({"--data", true, [&cl](const std::string& v) {
                       cl.dataDir = v;
                       return std::string(v.empty() ? "--data needs a folder" : "");
                     }});
  options.push_back({"--scene", true, [&cl](const std::string& v) {
                       cl.sceneName = v;
                       return std::string(v.empty() ? "--scene needs a name" : "");
                     }});
  for (int i = 1; i < argc && cl.error.empty(); ++i) {
    const std::string a = argv[i];
    // Help ends the parsing at once, but an error in an earlier word stops the loop before it gets
    // here.
    if (a == "--help" || a == "-h") {
      cl.help = true;
      return cl;
    }
    // A lone "-" is not a plain word: it is looked up as an option.
    if (a.empty() || a[0] != '-') {
      cl.words.push_back(a);
      continue;
    }
    const ToolOption* option = nullptr;
    // The last match wins, so a shared option takes precedence over a tool's own of the same name.
    for (const ToolOption& o : options)
      if (o.name == a) option = &o;
    if (!option) {
      cl.error = "unknown option " + a;
    } else if (option->takesValue && i + 1 >= argc) {
      cl.error = a + " needs a value";
    } else {
      // The value is the next word whatever it looks like, even with a leading dash; ++i keeps it
      // from being read again.
      cl.error = option->apply(option->takesValue ? argv[++i] : "");
    }
  }
  return cl;
}

bool ParseSize(const std::string& text, int lo, int hi, int& width, int& height) {
  int w = 0, h = 0;
  char tail = 0;
  // The extra %c catches anything left over: "640x480" converts two items, "640x480p" three and
  // "640" one, so only the first passes.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
  if (w < lo || h < lo || w > hi || h > hi) return false;
  width = w;
  height = h;
  return true;
}

bool ParseWhole(const std::string& text, int lo, int hi, int& value) {
  int n = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d%c", &n, &tail) != 1 || n < lo || n > hi) return false;
  value = n;
  return true;
}

bool ParseSeeds(const std::string& text, size_t most, std::vector<uint32_t>& seeds) {
  unsigned a = 0, b = 0;
  char tail = 0;
  // "3-7" converts two items here; "5" converts one, falls through to the single form and becomes
  // the range 5 to 5.
  if (std::sscanf(text.c_str(), "%u-%u%c", &a, &b, &tail) != 2) {
    if (std::sscanf(text.c_str(), "%u%c", &a, &tail) != 1) return false;
    b = a;
  }
  // %u also accepts spaces and a plus sign, hence the character check. The count is b - a + 1, so
  // "3-7" is five seeds: it passes when most is 5 and fails when it is 4.
  if (text.find_first_not_of("0123456789-") != std::string::npos || a > b || size_t(b - a) >= most)
    return false;
  seeds.clear();
  for (unsigned s = a; s <= b; ++s) seeds.push_back(s);
  return true;
}

const LevelMode* ToolMode(const ToolCommandLine& cl, std::string& error) {
  if (cl.modeName.empty()) {
    error = "name the mode: --mode " + LevelModeNames();
    return nullptr;
  }
  const LevelMode* mode = FindLevelMode(cl.modeName);
  if (!mode) error = "no mode \"" + cl.modeName + "\" (the modes are " + LevelModeNames() + ")";
  return mode;
}

std::string ToolSelection(const LevelMode& mode, const ToolCommandLine& cl,
                          const std::vector<std::string>& typed, LevelSelection& out) {
  out.dataDir = cl.dataDir;
  out.sceneName = cl.sceneName;
  // With nothing typed the campaign is not read and out.only stays as the caller left it.
  if (typed.empty()) return {};
  return ResolveLevelNames(ReadCampaign(mode.Campaign(), out), typed, out.only);
}

std::string ToolUsage(const char* usage) {
  std::string out = usage;
  out +=
      "  --data DIR     the data folder (default: the one the game was built with)\n"
      "  --scene NAME   the mode scene (default: the mode's own)\n"
      "  --mode NAME    the mode whose levels these are:";
  for (const LevelMode* m : LevelModes())
    out += std::string("\n                   ") + m->Name() + "  " + m->Title();
  return out + "\n";
}

int ToolUsageError(const char* tool, const char* usage, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n%s", tool, why.c_str(), ToolUsage(usage).c_str());
  return 2;
}

SessionDef ToolStart::Session() const {
  SessionDef def = mode ? mode->DefaultSession() : SessionDef{};
  // The line's scene replaces the default session's even when empty, which stands for the mode's
  // own scene.
  def.dataDir = line.dataDir;
  def.sceneName = line.sceneName;
  return def;
}

ToolStart StartTool(const char* tool, const char* usage, int argc, const char* const* argv,
                    const std::vector<ToolOption>& own, const std::string& defaultDataDir) {
  ToolStart start;
  start.line = ParseToolArgs(argc, argv, own, defaultDataDir);
  // Tested before the mode, so --help works without --mode. It leaves mode null and status 0, so
  // callers must stop on the null mode, not on the status.
  if (start.line.help) {
    std::fputs(ToolUsage(usage).c_str(), stdout);
    return start;
  }
  std::string err = start.line.error;
  if (err.empty()) start.mode = ToolMode(start.line, err);
  if (!start.mode) start.status = ToolUsageError(tool, usage, err);
  return start;
}

}  // namespace ink
