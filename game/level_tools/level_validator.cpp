/*
 * Gathers a campaign's problems into one report: the scene's first, then those met reading the
 * campaign, then each selected level's. A project that will not load ends the run with the
 * problems found so far.
 */
#include "game/level_tools/level_validator.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "game/level_tools/level_mode.h"

namespace ink {

ValidationReport ValidateLevels(const LevelMode& mode, const LevelSelection& selection) {
  ValidationReport report;
  report.campaign = ReadCampaign(mode.Campaign(), selection);
  // The mode's word on its scene comes first: without a drawer, say, no level can be right.
  report.problems = mode.CheckScene(report.campaign);
  // Copied, not moved, because the campaign stays in the report with its own list.
  for (LevelProblem& p : report.campaign.problems) report.problems.push_back(p);

  // Declared before the data set, so it is destroyed after it.
  Runtime rt;
  DataSet data(selection.dataDir);
  if (std::string err = data.LoadProject(rt); !err.empty()) {
    report.problems.push_back(ProblemFromLoadError(err, selection.dataDir + "/project.json"));
    return report;
  }
  for (const LevelEntry& level : report.campaign.Selected(selection)) {
    // Counted before loading, so a level that fails to load is still counted.
    ++report.levelsChecked;
    std::string err;
    const Object* root = data.Template(level.templateName, &err);
    if (!root) {
      report.problems.push_back(ProblemFromLoadError(err, level.file));
      continue;
    }
    for (LevelProblem& p : mode.CheckLevel(*root, level.file, report.campaign))
      report.problems.push_back(std::move(p));
  }
  return report;
}

}  // namespace ink
