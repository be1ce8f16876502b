// The small helpers every mode shares: the purse update and the loading step before a scene
// change, each driven the way the game uses it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "game/shell/loading_screen.h"
#include "game/shell/progress_keys.h"
#include "game/shell/purse.h"
#include "game/shell/show_hide.h"

namespace ink {
namespace {

// Runs two helpers against a real in-memory store and a real runtime. The purse cases seed a key,
// add an amount, then compare both the returned total and the stored one. The loading cases start
// a coroutine on a host component and step the runtime in frames of a sixtieth of a second, while
// a scene loader that just notes names shows whether and when the change happened.
constexpr double kFrame = 1.0 / 60.0;
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct PurseCase {
  const char* name;
  bool stored;  // the key exists before the call
  int32_t before;
  int32_t add;
  int32_t after;
};

class PurseTest : public ::testing::TestWithParam<PurseCase> {
 protected:
  // Prefs works on whichever store was handed to it last, so TearDown takes this one away before
  // the fixture destroys it.
  void SetUp() override { Prefs::Use(store.get()); }
  void TearDown() override { Prefs::Use(nullptr); }
  std::unique_ptr<Store> store = Store::Open(":memory:");
};

TEST_P(PurseTest, AddsToTheStoredPurseWritesItBackAndStopsAtTheBounds) {
  const PurseCase& c = GetParam();
  // With stored false the key stays absent and the sum starts from the read default: 0 + 50 = 50.
  if (c.stored) keys::Write(keys::kTotalCoinsDTS, c.before);
  EXPECT_EQ(AddCoins(c.add), c.after);
  EXPECT_EQ(keys::Read(keys::kTotalCoinsDTS), c.after);
}

// The bounds are tested from both sides: kMax - 10 + 50 would pass the top by 40 and is held at
// kMax, while kMax - 50 + 50 lands on it exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurseTest,
    ::testing::Values(PurseCase{"MissingKeyIsAnEmptyPurse", false, 0, 50, 50},
                      PurseCase{"ZeroShowsWhatIsThere", true, 120, 0, 120},
                      PurseCase{"APriceIsTakenOff", true, 120, -100, 20},
                      PurseCase{"AFullPurseStaysFull", true, kMax - 10, 50, kMax},
                      PurseCase{"ADebtStopsAtTheBottom", true, kMin + 10, -50, kMin},
                      PurseCase{"TheTopItselfIsReachable", true, kMax - 50, 50, kMax}),
    [](const auto& info) { return std::string(info.param.name); });

// Owns the routine under test, as a game manager would.
class Host : public Component {};

struct ClockCase {
  const char* name;
  WaitClock clock;
  double timeScale;
  bool loads;  // within the wait's length plus a frame
};

class LoadingStepTest : public ::testing::TestWithParam<ClockCase> {
 protected:
  void SetUp() override {
    // Records the requested name and builds nothing; the empty string reports no error.
    rt.SetSceneLoader([this](std::string_view name, Id) {
      loaded.emplace_back(name);
      return std::string();
    });
    host = rt.CreateObject("Manager").AddComponent<Host>();
    Object& screen = rt.CreateObject("LoadingScreen");
    // Starts hidden, so a shown screen later must be the step's doing.
    screen.SetActive(false);
    loadingScreen = screen.ref();
  }
  // The time scale is static and outlives the runtime, so a paused case must not leave 0 behind
  // for the next test.
  void TearDown() override { Time::SetTimeScale(1); }

  Runtime rt;
  Host* host = nullptr;
  ObjectRef loadingScreen;
  std::vector<std::string> loaded;
};

TEST_P(LoadingStepTest, ShowsTheScreenAtOnceAndLoadsAfterTheWaitOnItsClock) {
  const ClockCase& c = GetParam();
  Time::SetTimeScale(c.timeScale);
  std::string scene = "Next";  // the caller's string may go; the step keeps its own copy
  host->StartCoroutine(LoadAfterLoadingScreen(loadingScreen, 0.5f, c.clock, scene));
  scene = "Changed";
  EXPECT_TRUE(IsShown(loadingScreen));
  for (int i = 0; i < 25; ++i) rt.Frame(kFrame);  // 0.42 s: not yet
  EXPECT_TRUE(loaded.empty());
  // 35 frames make 0.58 s, past the 0.5 s wait.
  for (int i = 0; i < 10; ++i) rt.Frame(kFrame);
  if (c.loads)
    EXPECT_EQ(loaded, std::vector<std::string>{"Next"});
  else
    EXPECT_TRUE(loaded.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, LoadingStepTest,
    ::testing::Values(ClockCase{"RealTimeRuns", WaitClock::Real, 1, true},
                      ClockCase{"RealTimeRunsWhilePaused", WaitClock::Real, 0, true},
                      ClockCase{"GameTimeRuns", WaitClock::Game, 1, true},
                      ClockCase{"GameTimeStandsStillWhilePaused", WaitClock::Game, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadingStepTest, WithoutAScreenItOnlyWaitsAndLoads) {
  host->StartCoroutine(LoadAfterLoadingScreen({}, 0.1f, WaitClock::Real, "Menu"));
  // 8 frames make 0.13 s, past the 0.1 s wait.
  for (int i = 0; i < 8; ++i) rt.Frame(kFrame);
  EXPECT_EQ(loaded, std::vector<std::string>{"Menu"});
  EXPECT_FALSE(IsShown(loadingScreen));
}

}  // namespace
}  // namespace ink
