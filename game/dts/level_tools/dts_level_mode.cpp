#include "game/dts/level_tools/dts_level_mode.h"

#include <filesystem>

#include "engine/core/object.h"
#include "engine/runner/runner.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_controller_dts.h"
#include "game/dts/level_tools/dts_layout.h"
#include "game/dts/level_tools/dts_level_rules.h"
#include "game/dts/level_tools/stroke_solver.h"
#include "game/level_tools/level_mode.h"
#include "game/shell/progress_keys.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

constexpr int kLastFixedLevel = 65;  // the level controller plays the pool from 66 on

class DtsLevelMode final : public LevelMode {
 public:
  const char* Name() const override { return "dts"; }
  const char* Title() const override { return "mode 1, the falling stroke"; }

  CampaignDef Campaign() const override {
    return {
        "GameplayDTS",
        "levels/dts",
        kLastFixedLevel,
        {{"LevelControllerDTS", "Levels", false}, {"LevelControllerDTS", "randomLevels", true}}};
  }

  // Every attempt in a new game (the default): swings and other motions run on the time since
  // the game started, so a level must not play differently for what was played before it.

  std::vector<LevelProblem> CheckScene(const CampaignInfo& campaign) const override {
    std::vector<LevelProblem> problems;
    DrawerMask(campaign, &problems);
    return problems;
  }

  std::vector<LevelProblem> CheckLevel(const Object& root, const std::string& file,
                                       const CampaignInfo& campaign) const override {
    return CheckDtsLevelTree(root, file, DrawerMask(campaign));
  }

  LayoutRules Layout() const override { return {{"Enemy", "Friend"}}; }

  void WriteProgress(const LevelEntry& level) const override {
    keys::Write(keys::kCurrentLevelNumberDTS, level.levelNumber);
    if (level.poolEntry > 0) keys::Write(keys::kRandomLevelNumberDTS, level.poolEntry);
  }

  std::string CheckPlaced(const LevelEntry& level, Runner& runner) const override {
    const std::string& scene = runner.options().scene;
    const LevelControllerDTS* controller = LevelControllerDTS::instance.get();
    if (!controller) return scene + ": no LevelControllerDTS in the scene";
    if (!controller->levelInstance.get()) {
      // Levels load when placed: a file that does not load is refused, so ask the loader why.
      std::string why;
      if (!runner.data().Template(level.templateName, &why)) return why;
      return level.file + ": the scene placed no level (see the game's log)";
    }
    const auto& list = level.poolEntry > 0 ? controller->randomLevels : controller->Levels;
    const size_t index = size_t(level.poolEntry > 0 ? level.poolEntry : level.levelNumber);
    if (index >= list.size() || list[index].name != level.templateName)
      return level.file + ": the scene placed another level at this number";
    if (!GameManagerDTS::instance.get()) return scene + ": no GameManagerDTS in the scene";
    return {};
  }

  Verdict Watch(Runner&, std::string& why) const override {
    const GameManagerDTS* gm = GameManagerDTS::instance.get();
    if (!gm) {
      why = "the game manager went away mid-level";
      return Verdict::Broken;
    }
    // A friend broken after the last enemy still fails the level, up to the win screen (the
    // world stands still behind it): a win counts once that screen is up.
    if (gm->hasFailed) return Verdict::Failed;
    if (!gm->hasCompleted) return Verdict::Playing;
    const Object* panel = gm->WinPanel.get();
    return !panel || panel->activeInHierarchy() ? Verdict::Won : Verdict::WinPending;
  }

  // No stroke must not win; nor must a miss: the designer's own (level_NN.miss.txt) or a short
  // stroke far from every enemy, then the mechanism's touch, as a player would make it (a
  // mechanism that wins whatever the line is, is a fault).
  std::vector<Trial> Trials(LevelSession& session, const LevelEntry& level,
                            const InputScript& solution, const CheckerDef& def) const override {
    std::vector<Trial> trials;
    trials.push_back({"no stroke", IdleScript(def.noStrokeSeconds), Expect::NotWin, {}});
    const std::string missFile = SideFile(session.def().dataDir, level, "miss");
    if (fs::exists(missFile)) {
      Trial own{"miss (own script)", {}, Expect::NotWin, {}};
      InputScriptResult miss = LoadInputScript(missFile);
      if (miss.ok())
        own.script = *miss.script;
      else
        own.error = miss.error;
      trials.push_back(std::move(own));
      return trials;
    }
    Trial miss{"miss", {}, Expect::NotWin, {}};
    if (std::string err = session.Place(level); !err.empty()) {
      miss.error = err;
    } else {
      const DtsLayout layout = ReadDtsLayout();
      const InputScript prelude = SolutionPrelude(solution);
      if (!layout.hasDrawArea)
        miss.error = "the level has no draw area to draw in";
      else
        miss.script =
            StrokeScript(MissStroke(layout), TouchAfterStroke(layout, prelude), {}, &prelude);
    }
    trials.push_back(std::move(miss));
    return trials;
  }

  SolveReport Solve(LevelSession& session, const LevelEntry& level,
                    const SolveOptions& options) const override {
    SolverDef def;
    if (options.columns > 0) def.columns = options.columns;
    if (options.rows > 0) def.rows = options.rows;
    def.stopAtFirstWin = options.stopAtFirstWin;
    def.seeds = options.seeds;
    return SolveLevel(session, level, def);
  }
};

}  // namespace

const LevelMode& DtsLevels() {
  static const DtsLevelMode mode;
  return mode;
}

}  // namespace ink
