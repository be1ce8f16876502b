#include "game/sd/level_tools/sd_level_mode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/level_tools/sd_layout.h"
#include "game/sd/level_tools/sd_level_rules.h"
#include "game/sd/level_tools/sd_shield_solver.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/player_script_sd.h"
#include "game/shell/progress_keys.h"

namespace ink {

namespace {

constexpr float kMissClearance = 3;   // units between a miss and the nearest person
constexpr uint32_t kSolverSeeds = 5;  // a bot's stroke wins when it wins under seeds 1 to 5

InputScript ParsedOrEmpty(const std::string& text) {
  InputScriptResult r = ParseInputScript(text, "sd level tools");
  return r.ok() ? *r.script : InputScript{};
}

class SdLevelMode final : public LevelMode {
 public:
  const char* Name() const override { return "sd"; }
  const char* Title() const override { return "mode 2, the ink shield against the bees"; }

  CampaignDef Campaign() const override {
    return {"GameplaySD",
            "levels/sd",
            GameManagerSD::kLastFixedLevel,
            {{"GameManagerSD", "levels", false}, {"GameManagerSD", "randomLevels", true}}};
  }

  SessionDef DefaultSession() const override {
    SessionDef def;
    def.settleSeconds = 9;  // a countdown of up to 8 s, the win and its panel
    // Nothing in mode 2 runs on the time since the game started: reloading the scene is enough.
    def.freshGamePerAttempt = false;
    return def;
  }

  std::vector<LevelProblem> CheckScene(const CampaignInfo& campaign) const override {
    return CheckSdScene(campaign);
  }

  std::vector<LevelProblem> CheckLevel(const Object& root, const std::string& file,
                                       const CampaignInfo&) const override {
    return CheckSdLevelTree(root, file);
  }

  LayoutRules Layout() const override { return {{"Player"}}; }

  void WriteProgress(const LevelEntry& level) const override {
    keys::Write(keys::kCurrentLevelNumberSD, level.levelNumber);
    if (level.poolEntry > 0) keys::Write(keys::kRandomLevelNumberSD, level.poolEntry);
  }

  std::string CheckPlaced(const LevelEntry& level, Runner& runner) const override {
    const std::string& scene = runner.options().scene;
    const GameManagerSD* gm = GameManagerSD::instance.get();
    if (!gm) return scene + ": no GameManagerSD in the scene";
    if (!gm->levelInstance.get()) {
      // Levels load when placed: a file that does not load is refused, so ask the loader why.
      std::string why;
      if (!runner.data().Template(level.templateName, &why)) return why;
      return level.file + ": the scene placed no level (see the game's log)";
    }
    const auto& list = level.poolEntry > 0 ? gm->randomLevels : gm->levels;
    const size_t index = size_t(level.poolEntry > 0 ? level.poolEntry : level.levelNumber);
    if (index >= list.size() || list[index].name != level.templateName)
      return level.file + ": the scene placed another level at this number";
    return {};
  }

  Verdict Watch(Runner&, std::string& why) const override {
    const GameManagerSD* gm = GameManagerSD::instance.get();
    if (!gm) {
      why = "the game manager went away mid-level";
      return Verdict::Broken;
    }
    // The countdown's end with nobody stung is the win: nothing undoes it (a loss after it does
    // nothing), so the attempt ends there rather than a second later with the card.
    if (gm->hasFailed) return Verdict::Failed;
    return gm->hasCompleted ? Verdict::Won : Verdict::Playing;
  }

  std::vector<Trial> Trials(LevelSession& session, const LevelEntry& level,
                            const InputScript& solution, const CheckerDef& def) const override {
    std::vector<Trial> trials;
    trials.push_back({"no stroke", IdleScript(def.noStrokeSeconds), Expect::NotWin, {}});
    Trial miss{"miss", {}, Expect::Fail, {}};
    std::vector<Vec2> stroke;
    if (std::string err = session.Place(level); !err.empty())
      miss.error = err;
    else if (!SdMissStroke(ReadSdLayout(), kMissClearance, &stroke))
      miss.error = "no free sky far enough from everyone for a miss";
    else
      miss.script = ParsedOrEmpty(ScriptText(SolutionPrelude(solution)) + SdDragLine(stroke, 0.2));
    trials.push_back(std::move(miss));
    return trials;
  }

  // Shield shapes over the people and walls before them (sd_shield_solver.h), each drawn
  // after the stored solution's opening and played under seeds 1 to 5.
  SolveReport Solve(LevelSession& session, const LevelEntry& level,
                    const SolveOptions& options) const override {
    SolveReport report;
    report.level = level;
    const InputScript opening = LevelOpening(*this, session.def().dataDir, level);
    if (std::string err = session.Place(level); !err.empty()) {
      report.error = err;
      return report;
    }
    const SdLayout layout = ReadSdLayout();
    if (layout.people.empty()) {
      report.error = "nobody to shield";
      return report;
    }
    ShieldGrid grid;
    if (options.columns > 0) grid.widths = options.columns;
    if (options.rows > 0) grid.heights = options.rows;
    const std::vector<ShieldShape> shapes = ShieldShapes(layout, grid);
    const std::string prelude = ScriptText(opening);
    const double sweep = ShieldSweepSeconds(layout.ink);
    const std::string tail = "wait " + SdNumber(float(layout.countdown + 2)) + "s\n";
    std::vector<Candidate> candidates;
    for (const ShieldShape& shape : shapes)
      candidates.push_back(
          {shape.description, ParsedOrEmpty(prelude + SdDragLine(shape.points, sweep) + tail)});
    SolveOptions played = options;
    if (played.seeds.empty())
      for (uint32_t seed = 1; seed <= kSolverSeeds; ++seed) played.seeds.push_back(seed);
    report = SolveByCandidates(session, level, candidates, played);
    report.unit = "shields";
    // What won, kind by kind: a level only arches win asks for another shape than one that
    // walls win too.
    for (ShieldKind kind : {ShieldKind::Arch, ShieldKind::Dome, ShieldKind::Chain, ShieldKind::Wall,
                            ShieldKind::BentWall}) {
      int tried = 0, won = 0;
      for (size_t i = 0; i < report.wins.size(); ++i)
        if (shapes[i].kind == kind) ++tried, won += report.wins[i] ? 1 : 0;
      if (tried > 0)
        report.figures.push_back({std::string(ShieldKindName(kind, true)),
                                  std::to_string(won) + " of " + std::to_string(tried)});
    }
    if (report.hasWinner) {
      const ShieldShape& winner = shapes[size_t(report.fastestIndex)];
      report.solutionText = "# found by the shield solver: " + winner.description + "\n" + prelude +
                            SdDragLine(winner.points, sweep) + tail;
    }
    return report;
  }

  ProofDef Proof(const WindowSize& window) const override {
    ProofDef proof;
    // A player's run picks its seed: on the main window the solution must win under twenty.
    if (window.width == 1280 && window.height == 720)
      for (uint32_t seed = 1; seed <= 20; ++seed) proof.seeds.push_back(seed);
    return proof;
  }
};

}  // namespace

const LevelMode& SdLevels() {
  static const SdLevelMode mode;
  return mode;
}

}  // namespace ink
