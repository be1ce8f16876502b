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
#include "game/sd/level_tools/sd_level_rules.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/player_script_sd.h"
#include "game/shell/progress_keys.h"

namespace ink {

namespace {

constexpr float kPersonHalfWidth = 0.4f;  // units, the people's capsules
constexpr float kPersonHalfHeight = 0.75f;
constexpr float kFootLift = 0.2f;    // units a stroke's foot starts above what it stands on
constexpr float kMissClearance = 3;  // units between a miss and the nearest person
constexpr int kArchPoints = 9;

std::string Num(float v) {
  std::ostringstream s;
  s << std::round(v * 100) / 100;
  return s.str();
}

// Where the placed level's people stand, and where a finger may not go.
struct SdLayout {
  std::vector<Vec3> people;  // centres, world units
  uint32_t fingerMask = 0;   // the drawer's: no point may be placed on these layers
  uint32_t standMask = 0;    // what a stroke's foot can rest on
};

SdLayout ReadSdLayout() {
  Runtime& rt = Runtime::Get();
  SdLayout layout;
  for (PlayerScriptSD* p : rt.FindObjectsOfType<PlayerScriptSD>()) {
    if (p->object().CompareTag("Player")) layout.people.push_back(p->transform().position());
  }
  if (const LineDrawerSD* drawer = rt.FindObjectOfType<LineDrawerSD>())
    layout.fingerMask = uint32_t(drawer->cantDrawOverLayer);
  const int obstacles = rt.LayerFromName("ObstacleSD");
  layout.standMask = obstacles >= 0 ? 1u << obstacles : Physics2D::kAllLayers;
  return layout;
}

// An arch over [left, right]: feet on whatever stands below them, top at `top`.
std::vector<Vec2> Arch(const SdLayout& layout, float left, float right, float top) {
  auto footY = [&](float x) {
    RaycastHit2D hit = Physics2D::Raycast({x, top}, {0, -1}, 20, layout.standMask);
    return hit ? hit.point.y + kFootLift : top - 3;
  };
  const float yl = footY(left), yr = footY(right);
  const float cx = (left + right) / 2, half = (right - left) / 2;
  std::vector<Vec2> points;
  for (int i = 0; i < kArchPoints; ++i) {
    const float t = float(M_PI) * (1 - float(i) / float(kArchPoints - 1));
    const float x = cx + half * std::cos(t);
    const float base = yl + (yr - yl) * (x - left) / (right - left);
    points.push_back({x, base + (top - base) * std::sin(t)});
  }
  return points;
}

std::string DragLine(const std::vector<Vec2>& points, double seconds) {
  std::string line = "drag " + Num(float(seconds)) + "s";
  for (const Vec2& p : points) line += "  " + Num(p.x) + " " + Num(p.y);
  return line + "\n";
}

InputScript ParsedOrEmpty(const std::string& text) {
  InputScriptResult r = ParseInputScript(text, "sd level tools");
  return r.ok() ? *r.script : InputScript{};
}

// A short stroke in the sky at least kMissClearance from everyone, where a finger may draw;
// false when the level has no such place.
bool MissStroke(const SdLayout& layout, std::vector<Vec2>* stroke) {
  float best = 0;
  Vec2 at;
  for (float y : {2.0f, 1.0f, 0.0f, -1.0f})
    for (float x = -7.5f; x <= 7.5f; x += 0.5f) {
      if (Physics2D::OverlapCircle({x, y}, 0.7f, layout.fingerMask)) continue;
      float nearest = std::numeric_limits<float>::max();
      for (const Vec3& p : layout.people) nearest = std::min(nearest, Distance(p.xy(), {x, y}));
      if (nearest > best) best = nearest, at = {x, y};
    }
  *stroke = {{at.x - 0.4f, at.y}, {at.x + 0.4f, at.y}};
  return best >= kMissClearance;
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
    else if (!MissStroke(ReadSdLayout(), &stroke))
      miss.error = "no free sky far enough from everyone for a miss";
    else
      miss.script = ParsedOrEmpty(ScriptText(SolutionPrelude(solution)) + DragLine(stroke, 0.2));
    trials.push_back(std::move(miss));
    return trials;
  }

  // Arches over all the people at once, of several widths and heights, in one quick sweep.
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
    float left = std::numeric_limits<float>::max(), right = -left, head = -left;
    for (const Vec3& p : layout.people) {
      left = std::min(left, p.x - kPersonHalfWidth);
      right = std::max(right, p.x + kPersonHalfWidth);
      head = std::max(head, p.y + kPersonHalfHeight);
    }
    const std::string prelude = ScriptText(opening);
    std::vector<Candidate> candidates;
    std::vector<std::string> texts;
    constexpr double kSweepSeconds = 0.3;
    for (float margin : {0.9f, 1.3f, 1.9f, 2.6f})
      for (float rise : {0.8f, 1.4f, 2.2f, 3.0f}) {
        const std::string text =
            prelude +
            DragLine(Arch(layout, left - margin, right + margin, head + rise), kSweepSeconds);
        candidates.push_back({"arch " + Num(margin) + " wider, " + Num(rise) + " above",
                              ParsedOrEmpty(text + "wait 12s\n")});
        texts.push_back(text);
      }
    report = SolveByCandidates(session, level, candidates, options);
    report.unit = "arches";
    if (report.hasWinner)
      report.solutionText =
          "# found by the arch solver: " + candidates[size_t(report.fastestIndex)].description +
          "\n" + texts[size_t(report.fastestIndex)] + "wait " +
          Num(float(std::ceil(report.fastestSeconds + 1))) + "s\n";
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
