// Loads every mode-1 level and checks what its data must hold; one line per problem.
//   dts_validate_levels [--data DIR] [--scene NAME] [LEVEL...]
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/dts/level_tools/level_validator.h"
#include "game/dts/level_tools/tool_args.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
// Applies only when the build sets no folder; --data still overrides it.
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace {

const char* kUsage =
    "usage: dts_validate_levels [--data DIR] [--scene NAME] [LEVEL...]\n"
    "  Loads every mode-1 level the scene lists (or only the LEVELs given: a template name,\n"
    "  a file stem such as level_07, a level number, or P7 for pool entry 7) and prints one\n"
    "  line per problem: FILE: PATH: what is wrong. Exit status 1 when there is a problem.\n"
    "  --data DIR     the data folder (default: the one the game was built with)\n"
    "  --scene NAME   the mode scene that lists the levels (default: GameplayDTS)\n";

// Shows the reason and the usage on stderr and gives main the status 2, apart from the 1 that
// stands for problems in the levels.
int Usage(const std::string& why) {
  std::fprintf(stderr, "dts_validate_levels: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ink::ValidatorDef def;
  // This tool has no options of its own, hence the empty list. The scene name already in def
  // serves as the default and is overwritten with the parsed one below.
  const ink::ToolCommandLine cl =
      ink::ParseToolArgs(argc, argv, {}, INKFALL_DEFAULT_DATA_DIR, def.sceneName);
  if (cl.help) return std::fputs(kUsage, stdout), 0;
  if (!cl.error.empty()) return Usage(cl.error);
  def.dataDir = cl.dataDir;
  def.sceneName = cl.sceneName;
  const std::vector<std::string>& typed = cl.words;
  ink::SetLogToStderr(false);  // the game's own log lines would bury the report

  // ReadCampaign takes the folder and scene from def, so both must be set by now. The names typed
  // are resolved into def.only, which ValidateLevels then receives with the rest of def; with none
  // typed it stays as it was.
  if (!typed.empty()) {
    std::string err = ink::ResolveLevelNames(ink::ReadCampaign(def), typed, def.only);
    if (!err.empty()) return Usage(err);
  }
  ink::ValidationReport report = ink::ValidateLevels(def);
  for (const ink::LevelProblem& p : report.problems) std::printf("%s\n", p.Line().c_str());
  std::printf("%d level%s checked, %zu problem%s\n", report.levelsChecked,
              report.levelsChecked == 1 ? "" : "s", report.problems.size(),
              report.problems.size() == 1 ? "" : "s");
  // Tested apart from report.ok(), so that a run which checked no level at all never counts as a
  // success.
  if (report.levelsChecked == 0) return 1;
  return report.ok() ? 0 : 1;
}
