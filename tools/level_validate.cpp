// Loads every level of a mode and checks what its data must hold, and that no level is a
// near-copy of another; one line per problem.
//   level_validate --mode NAME [--data DIR] [--scene NAME] [LEVEL...]
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/level_tools/level_layout.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_validator.h"
#include "game/level_tools/tool_args.h"

namespace {

constexpr const char* kTool = "level_validate";
const char* kUsage =
    "usage: level_validate --mode NAME [--data DIR] [--scene NAME] [LEVEL...]\n"
    "  Loads every level the mode's scene lists (or only the LEVELs given: a template name,\n"
    "  a file stem such as level_07, a level number, or P7 for pool entry 7), checks what the\n"
    "  mode needs of it, and compares its layout with every other level's: a level that is\n"
    "  another with its pieces shifted, mirrored or renumbered is a near-copy. Prints one line\n"
    "  per problem: FILE: PATH: what is wrong. Exit status 1 when there is a problem.\n";

}  // namespace

int main(int argc, char** argv) {
  const ink::ToolStart start =
      ink::StartTool(kTool, kUsage, argc, argv, {}, INKFALL_DEFAULT_DATA_DIR);
  if (!start.mode) return start.status;
  const ink::ToolCommandLine& cl = start.line;
  const ink::LevelMode& mode = *start.mode;
  std::string err;
  ink::SetLogToStderr(false);  // the game's own log lines would bury the report

  ink::LevelSelection selection;
  if (err = ink::ToolSelection(mode, cl, cl.words, selection); !err.empty())
    return ink::ToolUsageError(kTool, kUsage, err);
  ink::ValidationReport report = ink::ValidateLevels(mode, selection);
  ink::NearCopyReport copies = ink::FindNearCopies(mode, selection);
  for (const ink::LevelProblem& p : report.problems) std::printf("%s\n", p.Line().c_str());
  for (const ink::LevelProblem& p : copies.problems) std::printf("%s\n", p.Line().c_str());
  if (!copies.error.empty()) std::printf("%s\n", copies.error.c_str());
  const size_t problems = report.problems.size() + copies.problems.size();
  std::printf("%d level%s checked, %zu problem%s\n", report.levelsChecked,
              report.levelsChecked == 1 ? "" : "s", problems, problems == 1 ? "" : "s");
  if (report.levelsChecked == 0) return 1;
  return report.ok() && copies.ok() ? 0 : 1;
}
