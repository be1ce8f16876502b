/*
 * Walks the arguments once, handing each to the matching option's handler or to the list of plain
 * words, and stops at the first error or at a help request. The shared options are handlers like
 * the tool's own, writing straight into the result.
 */
#include "game/dts/level_tools/tool_args.h"

#include <cstdio>

namespace ink {

ToolCommandLine ParseToolArgs(int argc, const char* const* argv, const std::vector<ToolOption>& own,
                              std::string dataDir, std::string sceneName) {
  ToolCommandLine cl;
  cl.dataDir = std::move(dataDir);
  cl.sceneName = std::move(sceneName);
  std::vector<ToolOption> options = own;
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
    if (a == "--help" || a == "-h") {
      cl.help = true;
      return cl;
    }
    if (a.empty() || a[0] != '-') {
      cl.words.push_back(a);
      continue;
    }
    const ToolOption* option = nullptr;
    // The search runs to the end, so the last match wins: --data and --scene beat a tool's own
    // option of the same name.
    for (const ToolOption& o : options)
      if (o.name == a) option = &o;
    if (!option) {
      cl.error = "unknown option " + a;
    } else if (option->takesValue && i + 1 >= argc) {
      cl.error = a + " needs a value";
    } else {
      cl.error = option->apply(option->takesValue ? argv[++i] : "");
    }
  }
  return cl;
}

bool ParseSize(const std::string& text, int lo, int hi, int& width, int& height) {
  int w = 0, h = 0;
  char tail = 0;
  // The count must be exactly 2: "640x480p" also fills tail and gives 3, "640" gives 1. On failure
  // width and height stay untouched.
  if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) return false;
  if (w < lo || h < lo || w > hi || h > hi) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace ink
