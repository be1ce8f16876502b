// Touches in the shipped mode-1 scene, played headless. Tapped mechanisms on windows that are
// not 16:9: the stored solution's tap must land on the wheel, the box or the platform, set it
// off and win; the same script without the tap leaves the mechanism untouched. And the
// HUD and card buttons that show and hide the scene's panels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/runner/runner.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/left_right_movement_dts.h"
#include "game/dts/level_controller_dts.h"
#include "game/dts/level_tools/dts_level_mode.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/level_tools/level_mode.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

const fs::path kShippedData = INKFALL_TEST_DATA_DIR;

// Whether the placed level's mechanism has been set off, given where it started.
bool WheelReleased(Vec3) {
  WheelScriptDTS* w = WheelScriptDTS::instance.get();
  return w && w->isWheelClicked;
}
bool BoxMoved(Vec3) {
  BoxMoverDTS* b = BoxMoverDTS::instance.get();
  return b && b->hasMoved;
}
// Returns null when the running scene has no such component, so callers must check before use.
Object* Platform() {
  auto* p = Runtime::Get().FindObjectOfType<LeftRightMovementDTS>();
  return p ? &p->object() : nullptr;
}
// The platform is judged by distance, not by a flag, so this is the check that needs the start.
// Only x and y count, and the move must exceed 0.3: from x = 3, reaching 2.6 counts as moved,
// while 2.8 does not.
bool PlatformMoved(Vec3 start) {
  Object* p = Platform();
  return p && Distance(p->transform().position().xy(), start.xy()) > 0.3f;
}

// One row per level to play. The three checks share one signature so that a row can hold any of
// them, which is why the wheel and box checks take a position they ignore.
struct TappedLevel {
  const char* stem;
  const char* mechanism;  // its object's name in the level
  std::function<bool(Vec3)> reacted;
};

// Looks only at direct children of the placed level, so a mechanism nested deeper is not found.
// Null also when no level is placed.
Object* Mechanism(const char* name) {
  const LevelControllerDTS* c = LevelControllerDTS::instance.get();
  Object* level = c ? c->levelInstance.get() : nullptr;
  if (!level) return nullptr;
  for (const ObjectRef& child : level->transform().children())
    if (Object* o = child.get(); o && o->name() == name) return o;
  return nullptr;
}

TEST(DtsTouchTest, TappedMechanismsReactOnFourByThreeAndPortraitWindows) {
  if (!fs::exists(kShippedData / "scenes" / "GameplayDTS.json"))
    GTEST_SKIP() << "no mode scene under " << kShippedData;
  SetLogToStderr(false);
  LevelSelection levels;
  levels.dataDir = kShippedData.string();
  const CampaignInfo campaign = ReadCampaign(DtsLevels(), levels);

  const std::vector<TappedLevel> tapped = {{"level_08", "Wheel", WheelReleased},
                                           {"level_09", "Box", BoxMoved},
                                           {"level_16", "Slider", PlatformMoved},
                                           {"pool_24", "Slider", PlatformMoved}};
  // 960x720 is 4:3, and 720x1280 is 9:16. Each window gets a session of its own, and the tapped
  // levels are played in it one after another.
  const std::vector<std::pair<int, int>> windows = {{960, 720}, {720, 1280}};
  for (auto [width, height] : windows) {
    SessionDef sd;
    sd.dataDir = kShippedData.string();
    sd.width = width;
    sd.height = height;
    LevelSession session(DtsLevels(), sd);
    ASSERT_EQ(session.Init(), "");
    for (const TappedLevel& t : tapped) {
      SCOPED_TRACE(Format("{0} at {1}x{2}", t.stem, width, height));
      std::vector<std::string> names;
      // Turns the short stem into the template name that the campaign entries carry, so the search
      // below can compare for equality.
      ASSERT_EQ(ResolveLevelNames(campaign, {t.stem}, names), "");
      const auto entry =
          std::find_if(campaign.levels.begin(), campaign.levels.end(),
                       [&](const LevelEntry& e) { return e.templateName == names[0]; });
      ASSERT_NE(entry, campaign.levels.end());
      InputScriptResult solution = LoadInputScript(SolutionFile(sd.dataDir, *entry));
      ASSERT_TRUE(solution.ok()) << solution.error;

      // The level is placed before playing so that the mechanism's start can be read while it is
      // still untouched. Both runs below are measured against that one position.
      ASSERT_EQ(session.Place(*entry), "");
      ASSERT_TRUE(Mechanism(t.mechanism));
      const Vec3 start = Mechanism(t.mechanism)->transform().position();

      AttemptResult r = session.Play(*entry, *solution.script);
      ASSERT_EQ(r.error, "");
      EXPECT_EQ(r.outcome, Outcome::Won) << OutcomeName(r.outcome) << " at " << r.seconds << " s";
      EXPECT_TRUE(t.reacted(start));
      // The tap drew nothing: the one line is the solution's stroke.
      EXPECT_EQ(Runtime::Get().FindObjectsOfType<LineNewDTS>(true).size(), 1u);

      // Works on a copy, because the full solution is still needed for the size comparison.
      InputScript untapped = *solution.script;
      std::erase_if(untapped.commands,
                    [](const ScriptCommand& c) { return c.kind == ScriptCommandKind::Tap; });
      // Guards the second run: if the solution held no tap, both scripts would be the same and the
      // run would prove nothing about the tap.
      ASSERT_LT(untapped.commands.size(), solution.script->commands.size());
      r = session.Play(*entry, untapped);
      ASSERT_EQ(r.error, "");
      // Either losing or staying undecided is accepted here; only a win would show that the tap
      // was not needed.
      EXPECT_NE(r.outcome, Outcome::Won);
      EXPECT_FALSE(t.reacted(start));
    }
  }
  SetLogToStderr(true);
}

// Also finds hidden objects, which the panel test relies on to tell a closed panel from a wrong
// path.
Object* Scene(const std::string& path) {
  Runtime& rt = Runtime::Get();
  return rt.FindByPath(path, rt.activeScene());
}

// A panel that is active itself still counts as hidden while one of its parents is inactive.
bool Shown(const std::string& path) {
  Object* o = Scene(path);
  return o && o->activeInHierarchy();
}

// Plays a script of clicks on the running scene to its end.
void PlayClicks(LevelSession& session, const std::string& text) {
  // A failed ASSERT in this helper returns from the helper only; the calling test goes on to its
  // next check.
  InputScriptResult script = ParseInputScript(text, "clicks");
  ASSERT_TRUE(script.ok()) << script.error;
  InputSystem* input = Runtime::Get().GetSystem<InputSystem>();
  input->PlayScript(*script.script, [](Vec2 world) { return world; });
  // The cap of 600 steps makes a script that never ends fail the assertion below instead of
  // hanging the test.
  for (int i = 0; i < 600 && !input->scriptFinished(); ++i) ASSERT_TRUE(session.runner().Step());
  ASSERT_TRUE(input->scriptFinished());
  ASSERT_TRUE(session.runner().Step());
}

TEST(DtsTouchTest, SceneButtonsShowAndHideTheirPanels) {
  if (!fs::exists(kShippedData / "scenes" / "GameplayDTS.json"))
    GTEST_SKIP() << "no mode scene under " << kShippedData;
  SetLogToStderr(false);
  SessionDef sd;
  sd.dataDir = kShippedData.string();
  LevelSession session(DtsLevels(), sd);
  ASSERT_EQ(session.Init(), "");
  LevelSelection levels;
  levels.dataDir = sd.dataDir;
  const CampaignInfo campaign = ReadCampaign(DtsLevels(), levels);
  // The panels belong to the scene, not to a level, so the first level serves for each case.
  const auto first = std::find_if(campaign.levels.begin(), campaign.levels.end(),
                                  [](const LevelEntry& e) { return e.levelNumber == 1; });
  ASSERT_NE(first, campaign.levels.end());

  struct Case {
    std::string opener;  // a button that shows the panel; empty: the game shows it
    std::string panel;
    std::string closer;
  };
  std::vector<Case> cases = {
      {"Canvas/HUD/SettingsButton", "Canvas/SettingsPanel",
       "Canvas/SettingsPanel/Card/CloseButton"},
      {"Canvas/HUD/StoreButton", "Canvas/StorePanel", "Canvas/StorePanel/Card/CloseButton"},
      {"", "Canvas/NotEnoughCoins", "Canvas/NotEnoughCoins/Card/CloseButton"},
  };
  for (int i = 1; i <= 3; ++i) {
    const std::string offer = Format("Canvas/Offers/Offer{0}", i);
    cases.push_back({"", offer, offer + "/Card/CloseButton"});
  }
  // Each card has two buttons that must close it, so each gets two cases: 8 here, 14 in the whole
  // table with the 3 offers and the 3 panels above.
  for (int i = 0; i <= 3; ++i) {
    const std::string card = Format("Canvas/CharacterUnlocked/Unlocked{0}", i);
    cases.push_back({"", card, card + "/Card/OkButton"});
    cases.push_back({"", card, card + "/Card/CloseButton"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closer);
    // The level is placed anew for each case, and the panel must start out hidden again.
    ASSERT_EQ(session.Place(*first, 30), "");
    // Shown() is false for a missing object too, so without this line a misspelt path would pass
    // the next check.
    ASSERT_TRUE(Scene(c.panel));
    ASSERT_FALSE(Shown(c.panel));
    if (c.opener.empty()) {
      // A panel shows only if its parents are active. Cutting at the last slash gives the parent:
      // "Canvas/Offers/Offer2" becomes "Canvas/Offers", which is switched on before the offer
      // itself.
      if (Object* parent = Scene(c.panel.substr(0, c.panel.rfind('/')))) parent->SetActive(true);
      Scene(c.panel)->SetActive(true);
    } else {
      PlayClicks(session, "click " + c.opener + "\nwait 2\n");
    }
    ASSERT_TRUE(Shown(c.panel));
    // The closing click goes through the input system like a player's, so a button that is covered
    // or not wired up leaves the panel open and fails the case.
    PlayClicks(session, "wait 0.3s\nclick " + c.closer + "\nwait 2\n");
    EXPECT_FALSE(Shown(c.panel));
  }
  SetLogToStderr(true);
}

}  // namespace
}  // namespace ink
