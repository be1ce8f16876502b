// Mode-1 presentation: the hint hand's path and the pieces it fills, the camera shake, the
// sound manager kept across scenes, and the settings switches as the panel's buttons call them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/haptics.h"
#include "engine/store/prefs.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/dts/camera_shake_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/hint_script_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/settings_script_dts.h"
#include "game/dts/sound_manager_dts.h"

namespace ink {
namespace {

// Checks what the player sees, hears and feels, by stepping small scenes and reading fill amounts,
// positions, audio state and a count of haptic pulses. The fixture installs a preference store, a
// tween runner and the current data set, and takes the global ones out again afterwards. The hint
// tests build their hand and pieces in code, while the sound tests use the real sound manager
// template. Buttons are mostly pressed by calling a method by its name, so a method that can no
// longer be found by name fails here too.
constexpr double kFrame = 1.0 / 60.0;

class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::Use(store.get());
    rt.AddSystem(std::make_unique<TweenRunner>(rt));
    // A pointer to a fixture member, so TearDown has to clear it before the data set is destroyed.
    SetCurrentDataSet(&data);
  }
  // Undoes the global state that would otherwise reach the next test. The volume matters because
  // the settings test ends with the sound off.
  void TearDown() override {
    SetCurrentDataSet(nullptr);
    Prefs::Use(nullptr);
    AudioListener::SetVolume(1);
  }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) rt.Frame(dt);
  }
  Object& Template(const char* name) {
    std::string error;
    Object* proto = data.Template(name, &error);
    EXPECT_NE(proto, nullptr) << error;
    return rt.Instantiate(*proto);
  }

  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
  DataSet data{INKFALL_TEST_DATA_DIR};
};

// ---- hint ----

class HintTest : public PresentationTest {
 protected:
  // Builds three pieces and three targets, which must pair up: piece i fills while the hand
  // travels to target i. The fields are set after the component is added but before the first
  // frame, which is when the hint empties the pieces and moves the hand to its start.
  void Build(float fillDuration) {
    gm = rt.CreateObject("GameManager").AddComponent<GameManagerDTS>();
    Object& hintObject = rt.CreateObject("Hint");
    Object& hand = rt.CreateObject("Hand");
    hand.transform().SetParent(&hintObject.transform());
    handRect = hand.AddComponent<RectTransform>();
    // Different from the hint's own start at (0, 0), so the test can see that the hint moved the
    // hand there.
    handRect->anchoredPosition = {40, -40};  // wherever the designer left it
    hand.AddComponent<Image>();
    for (int i = 0; i < 3; ++i) {
      Object& piece = rt.CreateObject("Piece" + std::to_string(i));
      piece.transform().SetParent(&hintObject.transform());
      piece.AddComponent<RectTransform>();
      pieces.push_back(piece.AddComponent<Image>());
      pieces.back()->SetFillAmount(1);  // as drawn in the editor: the hint empties them
    }
    hint = hintObject.AddComponent<HintScriptDTS>();
    for (Image* p : pieces) hint->lines.push_back(p);
    hint->handIcon = hand.ref();
    hint->targetPosition = {{100, 0}, {100, 100}, {0, 100}};
    hint->initialPosition = {0, 0, 0};
    hint->minDistance = 5;
    hint->moveSpeed = 8;
    hint->fillDuration = fillDuration;
  }
  std::vector<float> Fills() const {
    std::vector<float> out;
    for (Image* p : pieces) out.push_back(p->fillAmount());
    return out;
  }

  GameManagerDTS* gm = nullptr;
  HintScriptDTS* hint = nullptr;
  RectTransform* handRect = nullptr;
  std::vector<Image*> pieces;
};

// Follows the hint's counter frame by frame through two full rounds. A change of the counter means
// that the hand has reached a target, and a change to 0 means that the round is over and
// everything has been reset.
TEST_F(HintTest, TheHandFillsEachPieceInTurnThenEmptiesThemAndStartsOver) {
  Build(5);  // slower than the hand, so a piece is still filling when the hint starts over
  Frames(1);
  EXPECT_EQ(HintScriptDTS::instance.get(), hint);
  EXPECT_EQ(Fills(), (std::vector<float>{0, 0, 0}));
  EXPECT_FALSE(hint->handIcon->activeSelf());
  EXPECT_EQ(handRect->anchoredPosition, (Vec2{0, 0}));

  ASSERT_EQ(CallMethod(*hint, "ShowHint", {}), "");
  EXPECT_TRUE(hint->handIcon->activeSelf());

  std::vector<int> visited;
  int restarts = 0;
  int previous = hint->counter;
  // At most ten seconds of frames, so a hand that never arrives fails on the visited list and does
  // not hang the test.
  for (int frame = 0; frame < 600 && restarts < 2; ++frame) {
    // Read before the frame, because the frame that reaches the target also moves the counter on
    // to the next one.
    const Vec2 target = hint->targetPosition[size_t(hint->counter)];
    rt.Frame(kFrame);
    const std::vector<float> fills = Fills();
    if (hint->counter == previous) {
      // Only pieces up to the current target have begun.
      for (int i = previous + 1; i < 3; ++i) EXPECT_EQ(fills[size_t(i)], 0) << "piece " << i;
      continue;
    }
    visited.push_back(previous);
    if (hint->counter == 0) {
      ++restarts;
      EXPECT_EQ(fills, (std::vector<float>{0, 0, 0})) << "every piece empties";
      EXPECT_EQ(handRect->anchoredPosition, (Vec2{0, 0})) << "back at its start";
      EXPECT_TRUE(hint->handIcon->activeSelf());
      // One more frame after the reset: a fill tween left running would raise the last piece above
      // 0 again.
      rt.Frame(kFrame);
      EXPECT_EQ(Fills()[2], 0) << "the last piece's fill does not carry on after the reset";
    } else {
      // Arrival means being within minDistance, 5 units here, so the hand need not land exactly on
      // the target.
      EXPECT_LE(Distance(handRect->anchoredPosition, target), hint->minDistance);
      EXPECT_GT(fills[size_t(previous)], 0) << "piece " << previous << " filled on the way";
    }
    previous = hint->counter;
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 0, 1, 2}));
}

TEST_F(HintTest, AFinishedLineHidesTheHint) {
  Build(2);
  // Set directly, so the hand starts without ShowHint having been called.
  hint->isAnimating = true;  // level data may start the hand at once
  Frames(20);
  ASSERT_GT(Fills()[0], 0);
  gm->hasDrawn = true;
  Frames(1);
  EXPECT_FALSE(hint->object().activeSelf());
}

// The ring starts inactive, so ShowHint has to activate it as well as play the clip. The hand must
// stay out of it: hidden and not animating.
TEST_F(HintTest, ARoundedHintPlaysItsAnimationInstead) {
  Build(2);
  Object& ring = rt.CreateObject("Ring");
  ring.SetActive(false);
  auto* player = ring.AddComponent<AnimationPlayer>();
  player->clips = {"dts_round_hint"};
  hint->isRounded = true;
  hint->animation = player;
  Frames(1);
  hint->ShowHint();
  EXPECT_TRUE(ring.activeSelf());
  EXPECT_TRUE(player->IsPlaying("roundHint"));
  EXPECT_FALSE(hint->handIcon->activeSelf());
  EXPECT_FALSE(hint->isAnimating);
}

// ---- camera shake ----

TEST_F(PresentationTest, AShakeReturnsTheCameraToWhereItStarted) {
  Object& camera = rt.CreateObject("Main Camera");
  const Vec3 start{1, 2, -10};
  // Placed before the shake component is added, because that component records the place it later
  // returns to.
  camera.transform().SetLocalPosition(start);
  auto* shake = camera.AddComponent<CameraShakeDTS>();
  Frames(1);
  ASSERT_EQ(CameraShakeDTS::instance.get(), shake);
  EXPECT_EQ(shake->initialPosition, start);

  shake->ShakeCamera();
  int moved = 0;
  for (int i = 0; i < 18; ++i) {  // 0.3 s
    const Vec3 p = camera.transform().localPosition();
    const Vec3 d = p - start;
    // Every offset must stay within the intensity; the 1e-5 only covers float rounding.
    EXPECT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), shake->shakeIntensity + 1e-5f);
    if (d.x != 0 || d.y != 0) ++moved;
    rt.Frame(kFrame);
  }
  // Not all 18 samples have to differ from the start: the first is taken before any frame has run.
  EXPECT_GT(moved, 10);
  shake->ShakeCamera();  // a second death during the shake: no new shake
  // 18 + 14 frames make 32, or 0.53 s. A shake restarted by the second call at 0.3 s would last
  // until 0.8 s and still be running here.
  Frames(14);            // 0.53 s since the first request
  EXPECT_FALSE(shake->isShaking) << "one shake of 0.5 s, not two";
  EXPECT_EQ(camera.transform().localPosition(), start);
}

// Two seconds of frames at time scale 0 are four times the length of the shake, yet none of it may
// be used up. After the scale returns to 1, 32 frames are enough to finish it.
TEST_F(PresentationTest, AShakeWaitsOutAPausedGame) {
  Object& camera = rt.CreateObject("Main Camera");
  auto* shake = camera.AddComponent<CameraShakeDTS>();
  Frames(1);
  shake->ShakeCamera();
  Time::SetTimeScale(0);
  Frames(120);
  EXPECT_TRUE(shake->isShaking) << "game time stands still";
  Time::SetTimeScale(1);
  Frames(32);
  EXPECT_FALSE(shake->isShaking);
  EXPECT_EQ(camera.transform().localPosition(), Vec3{});
}

// ---- sound manager and settings ----

TEST_F(PresentationTest, TheSoundManagerTemplateWiresEverySoundToOurOwnFiles) {
  auto* sounds = Template("dts/sound_manager").GetComponent<SoundManagerDTS>();
  ASSERT_NE(sounds, nullptr);
  const std::vector<Ref<AudioSource>> single = {
      sounds->enemyKillSound, sounds->lineDrawSound,      sounds->enemyLaughSound,
      sounds->wowSound,       sounds->scaredSound,        sounds->emojiSound,
      sounds->whooshSound,    sounds->buzzerSound,        sounds->levelFailSound,
      sounds->mainMenuSound,  sounds->goodCharacterSound, sounds->coinSound,
      sounds->roosterSound};
  // The 13 single sounds and the 4 idle sounds make 17 sources. Their clip names go into a set, so
  // two sources sharing a file would make it smaller than the list.
  std::vector<Ref<AudioSource>> all = single;
  EXPECT_EQ(sounds->enemyIdleSounds.size(), 4u) << "one per skin";
  all.insert(all.end(), sounds->enemyIdleSounds.begin(), sounds->enemyIdleSounds.end());
  std::set<std::string> clips;
  for (const Ref<AudioSource>& s : all) {
    ASSERT_TRUE(s.alive());
    EXPECT_TRUE(std::filesystem::exists(AudioSystem::ClipPath(s->clip))) << s->clip;
    clips.insert(s->clip);
  }
  EXPECT_EQ(clips.size(), all.size()) << "no sound stands in for another";
  EXPECT_TRUE(sounds->VibrationOn);
}

// Both scenes load the same template, so the second brings in a rival manager. The first must
// remain the instance, and the copy must be gone after one frame.
TEST_F(PresentationTest, OneSoundManagerServesTheWholeRun) {
  rt.SetSceneLoader([this](std::string_view, Id scene) {
    std::string error;
    Object* proto = data.Template("dts/sound_manager", &error);
    if (!proto) return error;
    rt.InstantiateInto(*proto, scene);  // every scene may carry its own
    return std::string();
  });
  ASSERT_EQ(rt.LoadSceneNow("First"), "");
  SoundManagerDTS* first = SoundManagerDTS::instance.get();
  ASSERT_NE(first, nullptr);
  // Both values differ from what the template gives, so they show that the first manager itself
  // survived and was not replaced by a fresh one.
  first->VibrationOn = false;
  first->lineDrawSound->SetPitch(1.4f);

  ASSERT_EQ(rt.LoadSceneNow("Second"), "");
  Frames(1);
  EXPECT_EQ(SoundManagerDTS::instance.get(), first);
  EXPECT_EQ(rt.FindObjectsOfType<SoundManagerDTS>().size(), 1u) << "the copy removed itself";
  EXPECT_FALSE(first->VibrationOn);
  EXPECT_EQ(first->lineDrawSound->pitch, 1.4f) << "never reset by a scene change";
}

// The skin number is an index counted from 0, so skin 2 must start the third source and no other.
// With four sounds, 4 is the first number out of range, and it must be logged and play nothing.
TEST_F(PresentationTest, IdleSoundsGoBySkin) {
  auto* sounds = Template("dts/sound_manager").GetComponent<SoundManagerDTS>();
  Frames(1);
  ASSERT_EQ(CallMethod(*sounds, "PlayEnemyIdleSound", MethodArg{2}), "");
  for (size_t i = 0; i < sounds->enemyIdleSounds.size(); ++i)
    EXPECT_EQ(sounds->enemyIdleSounds[i]->isPlaying(), i == 2) << i;
  LogCapture log;
  sounds->PlayEnemyIdleSound(4);
  EXPECT_TRUE(log.ContainsSubstring("no idle sound for skin 4"));
}

TEST_F(PresentationTest, SettingsButtonsSwitchTheGlobalVolume) {
  auto* settings = rt.CreateObject("Settings").AddComponent<SettingsScriptDTS>();
  struct Step {
    const char* button;
    float volume;
  };
  // Off, on and off again: each step changes the volume, so a button that does nothing cannot
  // pass.
  for (const Step& s : {Step{"SoundOff", 0}, Step{"SoundOn", 1}, Step{"SoundOff", 0}}) {
    SCOPED_TRACE(s.button);
    ASSERT_EQ(CallMethod(*settings, s.button, {}), "");
    EXPECT_EQ(AudioListener::volume(), s.volume);
  }
}

TEST_F(PresentationTest, VibrationSwitchedOffStopsTheLinesVibration) {
  auto* sounds = Template("dts/sound_manager").GetComponent<SoundManagerDTS>();
  auto* settings = rt.CreateObject("Settings").AddComponent<SettingsScriptDTS>();
  Object& lineObject = rt.CreateObject("Line");
  lineObject.AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
  auto* line = lineObject.AddComponent<LineNewDTS>();
  Frames(1);
  float x = 0;
  // Adds four new points and returns only the pulses they caused. x carries on between calls, from
  // 0.5 to 2 and then from 2.5 to 4, so the second batch extends the line and does not repeat its
  // points.
  auto drawFourPoints = [&] {
    Haptics::ResetCount();
    for (int i = 0; i < 4; ++i) line->AddPoint({x += 0.5f, 0});
    return Haptics::LightImpactCount();
  };

  // Off comes first: the line must read the switch at the time of drawing, since the same line has
  // to vibrate again once it is back on.
  ASSERT_EQ(CallMethod(*settings, "VibrationOff", {}), "");
  EXPECT_FALSE(sounds->VibrationOn);
  EXPECT_EQ(drawFourPoints(), 0);
  ASSERT_EQ(CallMethod(*settings, "VibrationOn", {}), "");
  EXPECT_TRUE(sounds->VibrationOn);
  EXPECT_EQ(drawFourPoints(), 2) << "every second point";
}

}  // namespace
}  // namespace ink
