#include "game/monster/level_tools/monster_level_mode.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"
#include "game/monster/game_controller.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_tools/joystick_zone.h"
#include "game/monster/level_tools/monster_level_rules.h"
#include "game/monster/level_tools/monster_planner.h"
#include "game/monster/player.h"
#include "game/monster/ui_manager.h"
#include "game/shell/progress_keys.h"
#include "game/shell/show_hide.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

// Every listed level is reached by its number; past the last, levels are drawn from the list.
constexpr int kReachedByNumber = 1 << 20;
// The solution must also win started this many frames earlier and later (0.1 s): level 4's
// saw leaves a window about 0.4 s wide.
constexpr int kProofShift = 6;
// The bot's winner is also played started every third frame up to half a second earlier and
// later: its timing margin. Its opening waits that long.
constexpr int kBotStep = 3;
constexpr int kBotLatest = 60;
// Frames either side of each hazard's time the bot keeps clear, tried in turn.
constexpr int kBotTimings[] = {8, 3, 0};

// A level file's "$..." note, or "" (the loader skips such keys, so they are read here).
std::string FileNote(const std::string& file, const char* key) {
  std::ifstream in(file);
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) return {};
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

class MonsterLevelMode final : public LevelMode {
 public:
  const char* Name() const override { return "monster"; }
  const char* Title() const override { return "mode 3, the creature on the joystick"; }

  CampaignDef Campaign() const override {
    return {"GamePlay_TM",
            "levels/monster",
            kReachedByNumber,
            {{"GameController", "Levels", false, true}}};
  }

  // Motions start with the scene (tweens with their objects), and the mode's static flags are
  // set afresh by each load for a level reached by number: one game serves every attempt.
  SessionDef DefaultSession() const override {
    SessionDef def;
    def.freshGamePerAttempt = false;
    return def;
  }

  std::vector<LevelProblem> CheckScene(const CampaignInfo& campaign) const override {
    std::vector<LevelProblem> problems;
    std::string where;
    const nlohmann::json* controller = FindSceneComponent(campaign.scene, "GameController", &where);
    if (!controller) return problems;  // the campaign says so already
    const auto levels = controller->find("Levels");
    const size_t n = levels != controller->end() && levels->is_array() ? levels->size() : 0;
    if (n <= 10)
      problems.push_back({campaign.sceneFile, where + "/Levels",
                          Format("{0} levels listed: past the last one the game draws from the "
                                 "eleventh on, so it needs more than 10",
                                 n)});
    return problems;
  }

  std::vector<LevelProblem> CheckLevel(const Object& root, const std::string& file,
                                       const CampaignInfo&) const override {
    return CheckMonsterLevelTree(root, file, FileNote(file, kCountNoteKey));
  }

  LayoutRules Layout() const override { return {{"Target", "Button", "Rope", "EnemyDestroy"}}; }

  void WriteProgress(const LevelEntry& level) const override {
    keys::Write(keys::kLvlNo, level.levelNumber);
  }

  std::string CheckPlaced(const LevelEntry& level, Runner& runner) const override {
    const std::string& scene = runner.options().scene;
    const GameController* controller = GameController::Instance.get();
    if (!controller) return scene + ": no GameController in the scene";
    if (!controller->currentLvl) {
      // Levels load when placed: a file that does not load is refused, so ask the loader why.
      std::string why;
      if (!runner.data().Template(level.templateName, &why)) return why;
      return level.file + ": the scene placed no level (see the game's log)";
    }
    const int index = GameManager::gameIndex;
    if (index != level.levelNumber - 1 || index >= int(controller->Levels.size()) ||
        controller->Levels[size_t(index)].name != level.templateName)
      return level.file + ": the scene placed another level at this number";
    if (!UiManager::Instance) return scene + ": no UiManager in the scene";
    return {};
  }

  // What the player sees decides: the fail screen is a loss; the complete screen, once its
  // coins are paid, a win. Between the decision and the screen the trail winds back, and a
  // hazard met on the way back still turns a win into a loss.
  Verdict Watch(Runner&, std::string& why) const override {
    const UiManager* screens = UiManager::Instance.get();
    if (!screens) {
      why = "the screen manager went away mid-level";
      return Verdict::Broken;
    }
    if (IsShown(screens->LvlFailMenu)) return Verdict::Failed;
    if (IsShown(screens->LvlCompleteMenu))
      return screens->pendingPayments() == 0 ? Verdict::Won : Verdict::WinPending;
    const bool reached = GameManager::isTarget && Player::enemies <= 0;
    return reached && !GameManager::levelFail ? Verdict::WinPending : Verdict::Playing;
  }

  // Doing nothing must never end the level; the designer's run into the first hurdle
  // (level_NN.hurdle.txt) must fail it.
  std::vector<Trial> Trials(LevelSession& session, const LevelEntry& level, const InputScript&,
                            const CheckerDef& def) const override {
    std::vector<Trial> trials;
    trials.push_back({"no input", IdleScript(def.noStrokeSeconds), Expect::Undecided, {}});
    Trial hurdle{"hurdle", {}, Expect::Fail, {}};
    const std::string file = SideFile(session.def().dataDir, level, "hurdle");
    if (!fs::exists(file)) {
      hurdle.error = "no run into the first hurdle: write " + file;
    } else {
      InputScriptResult run = LoadInputScript(file);
      if (run.ok())
        hurdle.script = *run.script;
      else
        hurdle.error = run.error;
    }
    trials.push_back(std::move(hurdle));
    return trials;
  }

  // A player steering with the on-screen joystick cannot see a creature under it: its start,
  // the way to every target and the targets themselves must keep out of the joystick's base
  // on each window.
  std::string Hidden(Runner&) const override {
    const Player* creature = Player::instance.get();
    const std::optional<monster_plan::JoystickZone> zone = monster_plan::JoystickZoneNow();
    if (!creature || !zone) return {};
    const Vec2 p = creature->transform().position().xy();
    if ((p - zone->centre).Length() >= zone->radius) return {};
    auto at = [](Vec2 v) {
      return Format("({0}, {1})", std::round(v.x * 100) / 100, std::round(v.y * 100) / 100);
    };
    return Format(
        "the creature at {0} is under the on-screen joystick (its base: {1} units "
        "round {2})",
        at(p), std::round(zone->radius * 100) / 100, at(zone->centre));
  }

  // The opening is what comes before the creature is first steered: waits and clicks. Keys,
  // axes and the pointer (on the joystick) all steer it.
  InputScript Opening(const InputScript& solution) const override {
    InputScript s;
    s.fileName = solution.fileName;
    for (const ScriptCommand& c : solution.commands) {
      if (c.kind != ScriptCommandKind::Wait && c.kind != ScriptCommandKind::Click) break;
      s.commands.push_back(c);
    }
    return s;
  }

  ProofDef Proof(const WindowSize&) const override { return {{1}, {-kProofShift, kProofShift}}; }

  // The path-finding bot (monster_planner.h): it plans the creature's way leg by leg and plays
  // each in the real scene. A plan that must keep hazards a few frames clear of its timing is
  // tried first, then tighter ones. The winner's figures are the difficulty table's; its
  // timing margin is measured by playing it started earlier and later.
  SolveReport Solve(LevelSession& session, const LevelEntry& level,
                    const SolveOptions&) const override {
    SolveReport report;
    report.level = level;
    report.unit = "plays";
    report.planned = true;
    InputScript opening;
    const std::string stored = SolutionFile(session.def().dataDir, level);
    if (fs::exists(stored))
      if (InputScriptResult s = LoadInputScript(stored); s.ok()) opening = Opening(*s.script);
    std::erase_if(opening.commands,
                  [](const ScriptCommand& c) { return c.kind == ScriptCommandKind::Wait; });
    opening.commands.push_back(WaitFrames(kBotLatest / 2));
    monster_plan::PlanResult plan;
    for (int timing : kBotTimings) {
      monster_plan::PlanOptions options;
      options.timing = timing;
      const int before = report.tried;
      plan = monster_plan::PlanLevel(session, level, opening, options);
      report.tried = before + plan.plays;
      if (plan.won || !plan.error.empty()) break;
    }
    if (!plan.error.empty()) {
      report.error = plan.error;
      return report;
    }
    if (!plan.won) return report;
    report.won = 1;
    report.hasWinner = true;
    report.fastestSeconds = plan.seconds;
    for (const std::string& leg : plan.route)
      report.fastest += (report.fastest.empty() ? "" : ", then ") + leg;
    report.solutionText = ScriptText(plan.script);
    report.figures.push_back({"path", Format("{0} units", std::round(plan.length * 10) / 10)});
    report.figures.push_back(
        {"narrowest passage", Format("{0} units", std::round(plan.narrowest * 100) / 100)});
    report.figures.push_back(
        {"steering index", Format("{0}", std::round(plan.steering * 10) / 10)});
    report.figures.push_back({"legs", Format("{0}", plan.legs)});

    std::vector<Candidate> shifted;
    std::vector<int> shifts;
    for (int shift = -kBotLatest / 2; shift <= kBotLatest / 2; shift += kBotStep) {
      InputScript s;
      if (!ShiftScript(plan.script, shift, s).empty()) continue;
      shifted.push_back({Format("started {0} frames later", shift), std::move(s)});
      shifts.push_back(shift);
    }
    const SolveReport margin = SolveByCandidates(session, level, shifted, SolveOptions{});
    report.tried += margin.tried;
    report.figures.push_back({"timing margin", Margin(shifts, margin.wins)});
    return report;
  }

 private:
  // The unbroken run of winning starts around the stored one, in seconds.
  static std::string Margin(const std::vector<int>& shifts, const std::vector<bool>& wins) {
    size_t zero = 0;
    while (zero < shifts.size() && shifts[zero] != 0) ++zero;
    if (zero >= wins.size() || !wins[zero]) return "none: the stored solution does not win";
    size_t lo = zero, hi = zero;
    while (lo > 0 && wins[lo - 1]) --lo;
    while (hi + 1 < wins.size() && wins[hi + 1]) ++hi;
    return Format("{0} s to +{1} s", shifts[lo] / 60.0, shifts[hi] / 60.0);
  }
};

}  // namespace

const LevelMode& MonsterLevels() {
  static const MonsterLevelMode mode;
  return mode;
}

}  // namespace ink
