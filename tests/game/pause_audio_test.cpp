// The game's sounds behind its pauses: the Esc pause panel holds them (its buttons still
// click) and lets them go however it closes; panels opened by the plain switches leave them
// alone, since those play sounds of their own; the platform's overlays hold them while up.
// Last, the same in the mode-1 scene as shipped. Sounds are timed on the null device: a held
// source keeps its place in the clip, a free one moves on with real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/review_api.h"
#include "engine/runner/runner.h"
#include "engine/ui/button.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/shell/on_off_screen_script.h"
#include "game/shell/pause_panel.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kTolerance = 1e-4;  // seconds

void PressEscape() {
  InputSystem::Get()->state().Push(InputEvent::KeyDown("escape"));
}
void ReleaseEscape() {
  InputSystem::Get()->state().Push(InputEvent::KeyUp("escape"));
}

class PauseAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    SetCurrentDataSet(&data);
    GameManagerDTS::instance.Reset();
    SoundManagerDTS::instance.Reset();
    Time::SetTimeScale(1);
    rt.SetSceneLoader([](std::string_view, Id) -> std::string { return {}; });
    // The run's sound manager, kept across scenes: its click, a game sound, and the music.
    Object& o = rt.CreateObject("SoundManager");
    sounds = o.AddComponent<SoundManagerDTS>();
    click = Source(o, "LineDraw", "line_draw");
    wow = Source(o, "Wow", "wow");
    music = Source(o, "MainMenu", "main_menu");
    music->loop = true;
    sounds->lineDrawSound = click;
    sounds->wowSound = wow;
    sounds->mainMenuSound = music;
    Build();
  }
  void TearDown() override {
    AdsSdk::Instance().Reset();
    Time::SetTimeScale(1);
    SetCurrentDataSet(nullptr);
    SetLogToStderr(true);
  }
  AudioSource* Source(Object& parent, const char* name, const char* clip) {
    Object& s = rt.CreateObject(name);
    s.transform().SetParent(&parent.transform());
    auto* a = s.AddComponent<AudioSource>();
    a->clip = clip;
    return a;
  }
  Object& Panel(const char* name) {
    Object& p = rt.CreateObject(name);
    p.SetActive(false);
    p.AddComponent<OnOffScreenScript>();
    return p;
  }
  // The mode-1 scene's part: the Esc pause panel and one panel opened by a plain switch. A
  // second build takes the first one's part away, as a scene reload would.
  void Build() {
    for (const ObjectRef& old : part)
      if (old) Destroy(old);
    part.clear();
    if (game) Frames(1);
    game = rt.CreateObject("GameManager").AddComponent<GameManagerDTS>();
    GameManagerDTS::instance = game;
    panel = &Panel("PausePanel");
    store = &Panel("StorePanel");
    pause = rt.CreateObject("PauseControl").AddComponent<PausePanel>();
    pause->panel = panel->ref();
    pause->settingsPanel = Panel("SettingsPanel").ref();
    pause->blockers = {store->ref()};
    pause->onRestart = {game->object().ref(), "GameManagerDTS", "RestartGame", {}};
    pause->onMenu = {game->object().ref(), "GameManagerDTS", "MainMenu", {}};
    Object& s = rt.CreateObject("StoreSwitch");
    storeSwitch = s.AddComponent<PausePanel>();
    storeSwitch->SetEnabled(false);
    storeSwitch->panel = store->ref();
    part = {game->object().ref(),  panel->ref(), store->ref(),
            pause->object().ref(), s.ref(),      pause->settingsPanel};
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      rt.mainThread().WaitSettled(2000ms);
      rt.Frame(kFrame);
    }
  }
  void Escape() {
    PressEscape();
    Frames(1);
    ReleaseEscape();
    Frames(1);
  }
  // Whether `source` moves on with real time over the next frames.
  bool Runs(AudioSource& source) {
    const float before = source.time();
    Frames(6);
    return source.time() > before + 0.05f;
  }

  Runtime rt;
  DataSet data{INKFALL_TEST_DATA_DIR};
  SoundManagerDTS* sounds = nullptr;
  AudioSource* click = nullptr;
  AudioSource* wow = nullptr;
  AudioSource* music = nullptr;
  GameManagerDTS* game = nullptr;
  PausePanel* pause = nullptr;
  PausePanel* storeSwitch = nullptr;
  Object* panel = nullptr;
  Object* store = nullptr;
  std::vector<ObjectRef> part;
};

TEST_F(PauseAudioTest, EscapeHoldsTheGameSoundsButNotTheClick) {
  music->Play();
  Frames(30);
  Escape();
  ASSERT_TRUE(panel->activeSelf());
  EXPECT_TRUE(AudioListener::pause());
  const float held = music->time();
  ASSERT_GT(held, 0.4f);
  Frames(30);
  EXPECT_TRUE(music->isPlaying()) << "held, not stopped";
  EXPECT_FLOAT_EQ(music->time(), held);

  wow->Play();  // a game sound started behind the panel waits at its start
  Frames(3);
  EXPECT_EQ(wow->time(), 0);
  game->PlayClickSound();
  Frames(1);
  EXPECT_NEAR(click->time(), kFrame, kTolerance) << "the panel's buttons are heard";

  pause->Resume();
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_FALSE(click->ignoreListenerPause) << "the click is left as it was found";
  Frames(6);
  EXPECT_NEAR(music->time(), held + 6 * kFrame, kTolerance) << "on from where it was held";
  EXPECT_NEAR(wow->time(), 6 * kFrame, kTolerance);
}

TEST_F(PauseAudioTest, EveryWayOutOfThePauseLetsTheSoundsGo) {
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"resume button", [&] { pause->Resume(); }},
      {"escape again", [&] { Escape(); }},
      {"restart", [&] { pause->Restart(); }},
      {"menu", [&] { pause->Menu(); }},
      {"panel hidden by a binding of its own", [&] { panel->SetActive(false), Frames(1); }},
      {"pause control gone with its scene", [&] { Destroy(pause->objectRef()), Frames(1); }},
  };
  music->Play();
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) Build();
    first = false;
    pause->Pause();
    ASSERT_TRUE(AudioListener::pause());
    ASSERT_TRUE(click->ignoreListenerPause);
    ASSERT_FALSE(Runs(*music));
    c.leave();
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_FALSE(click->ignoreListenerPause);
    EXPECT_TRUE(Runs(*music));
  }
}

TEST_F(PauseAudioTest, PanelShownByAPlainSwitchFreezesTheGameButNotItsSounds) {
  music->Play();
  storeSwitch->Pause();
  ASSERT_TRUE(store->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_FALSE(AudioListener::pause());
  wow->Play();  // the character-unlocked cheer over the store
  EXPECT_TRUE(Runs(*wow));
  EXPECT_TRUE(Runs(*music));
  Escape();
  EXPECT_FALSE(panel->activeSelf()) << "no pause panel over the store";
  EXPECT_FALSE(AudioListener::pause());
  storeSwitch->Resume();
  EXPECT_FALSE(store->activeSelf());
  EXPECT_FALSE(AudioListener::pause());
}

TEST_F(PauseAudioTest, PlatformOverlaysHoldTheSoundsWhileTheyAreUp) {
  AdsSdkDef ads;
  ads.videoSeconds = 0.2;
  ads.autoCloseSeconds = 0.05;
  AdsSdk::Instance().Configure(ads);
  Object& keeper = rt.CreateObject("OverlayPause");
  keeper.AddComponent<FullScreenOverlayPause>();
  Frames(1);

  struct Case {
    const char* name;
    std::function<ObjectRef()> show;  // the overlay's object
    std::function<void()> close;      // what the player does to take it down
  };
  std::shared_ptr<RatingDialog*> dialog = std::make_shared<RatingDialog*>(nullptr);
  const Case cases[] = {
      {"review dialog",
       [&] {
         *dialog = &RatingDialog::Show(std::make_shared<ReviewOperation>());
         return (*dialog)->objectRef();
       },
       [&] { (*dialog)->Choose(5), (*dialog)->Submit(); }},
      {"rewarded video",
       [&]() -> ObjectRef {
         // The ad arrives on the network's thread; it is handed over through the game thread's
         // queue, as the game itself does, never written from there.
         std::shared_ptr<RewardedAd> ad;
         MainThreadQueue* queue = &rt.mainThread();
         AdsSdk::Instance().LoadRewarded(
             "unit", AdRequest{}, [&ad, queue](std::shared_ptr<RewardedAd> a, const AdError*) {
               queue->Post([&ad, a] { ad = a; });
             });
         for (int i = 0; i < 120 && !ad; ++i) Frames(1);
         if (!ad) return {};
         ad->Show([](const AdReward&) {});
         auto* overlay = rt.FindObjectOfType<RewardedVideoOverlay>();
         return overlay ? overlay->objectRef() : ObjectRef();
       },
       [] {}},  // it closes itself after the end
  };
  music->Play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectRef overlay = c.show();
    ASSERT_TRUE(overlay.alive());
    Frames(1);
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(Runs(*music));
    c.close();
    for (int i = 0; i < 120 && overlay.alive(); ++i) Frames(1);
    ASSERT_FALSE(overlay.alive());
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_TRUE(Runs(*music));
  }
}

// ---------------------------------------------------------------- the shipped scene

TEST(PauseAudioInTheGame, EscapeHoldsTheMusicWhileThePanelsButtonsStillClick) {
  SetLogToStderr(false);
  const ScratchDir dir("pause-audio");
  RunOptions o;
  o.headless = true;
  o.scene = "GameplayDTS";
  o.dataDir = INKFALL_TEST_DATA_DIR;
  o.userDir = dir.string();
  auto runner = std::make_unique<Runner>(o);
  ASSERT_EQ(runner->Init(), "");
  Runtime& rt = runner->runtime();
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) runner->Step();
  };
  auto button = [&](const char* path) {
    Object* b = rt.FindByPath(path, rt.activeScene());
    return b ? b->GetComponent<Button>() : nullptr;
  };
  steps(10);
  SoundManagerDTS* sounds = SoundManagerDTS::instance.get();
  ASSERT_NE(sounds, nullptr);
  AudioSource* music = sounds->mainMenuSound.get();
  AudioSource* click = sounds->lineDrawSound.get();
  ASSERT_TRUE(music && click);
  ASSERT_TRUE(music->loop) << "the looping sound this case needs";
  music->Play();
  steps(30);

  PressEscape();
  steps(1);
  ReleaseEscape();
  steps(1);
  Object* panel = rt.FindByPath("Canvas/PausePanel", rt.activeScene());
  ASSERT_TRUE(panel && panel->activeInHierarchy());
  EXPECT_TRUE(AudioListener::pause());
  const float held = music->time();
  steps(30);
  EXPECT_FLOAT_EQ(music->time(), held);

  Button* settings = button("Canvas/PausePanel/Card/SettingsButton");
  ASSERT_NE(settings, nullptr);
  settings->Click();
  steps(1);
  EXPECT_GT(click->time(), 0) << "the settings button clicks over the pause";
  EXPECT_TRUE(AudioListener::pause()) << "the settings panel over the pause keeps it";

  Button* resume = button("Canvas/PausePanel/Card/ResumeButton");
  ASSERT_NE(resume, nullptr);
  steps(10);  // the click is over
  resume->Click();
  EXPECT_FALSE(AudioListener::pause());
  steps(30);
  EXPECT_NEAR(music->time(), held + 30 * kFrame, 0.01);

  runner.reset();
  AdsSdk::Instance().Reset();
  SetLogToStderr(true);
}

}  // namespace
}  // namespace ink
