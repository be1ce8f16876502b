// Pausing sounds: a voice paused and resumed keeps its place in the clip, on a device that
// mixes (loopback) and on one that only keeps time (null); the listener pause holds what
// plays, lets through what ignores it and gives back exactly what it held; sources pause with
// their one-shots, through their bindings too, and give their voices back when destroyed
// paused; and the app sent to the background holds its sounds until it is back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "tests/engine/mix_signal.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

using test::kMixRate;
using test::Left;
using test::Peak;
using test::Tone;
using test::ToneLevel;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kLowHz = 441;   // a period of 100 samples
constexpr double kHighHz = 735;  // 60 samples
constexpr double kQuiet = 1e-6;
// The mixer reports its place in whole update steps; this is well above one.
constexpr double kPlace = 0.006;  // seconds

// ---------------------------------------------------------------- voices

// Every case runs on the loopback mix (an AL source) and on the null device (kept by hand).
class VoicePauseTest : public ::testing::TestWithParam<AudioDeviceKind> {
 protected:
  void SetUp() override {
    AudioDeviceDef def;
    def.kind = GetParam();
    def.loopbackRate = kMixRate;
    if (!device.Open(def)) GTEST_SKIP() << "no loopback mixing on this machine";
    blip = device.MakeClip("blip", Tone(kLowHz, 0.2, 0.3), 1, kMixRate);  // 0.5 s in all
    loop = device.MakeClip("loop", Tone(kLowHz, 1.0), 1, kMixRate);
  }
  bool Mixes() const { return GetParam() == AudioDeviceKind::Loopback; }
  // Lets `seconds` of sound pass; what was heard, on the device that mixes.
  std::vector<float> Advance(double seconds) {
    if (!Mixes()) {
      device.Update(seconds);
      return {};
    }
    return Left(device.RenderSamples(int(std::lround(seconds * kMixRate))));
  }
  void ExpectHeard(const std::vector<float>& mix, bool heard) {
    if (!Mixes()) return;
    if (heard)
      EXPECT_GT(Peak(mix), 0.1);
    else
      EXPECT_LE(Peak(mix), kQuiet);
  }

  AudioDevice device;
  AudioClip blip, loop;
};

INSTANTIATE_TEST_SUITE_P(BothDevices, VoicePauseTest,
                         ::testing::Values(AudioDeviceKind::Loopback, AudioDeviceKind::Null),
                         [](const auto& info) {
                           return info.param == AudioDeviceKind::Loopback ? "Loopback" : "Null";
                         });

TEST_P(VoicePauseTest, PauseKeepsThePlaceAndResumeGoesOnFromIt) {
  Voice v = device.CreateVoice();
  v.SetClip(blip);
  v.Play();
  Advance(0.1);
  ASSERT_NEAR(v.Position(), 0.1, kPlace);

  v.Pause();
  EXPECT_FALSE(v.IsPlaying());
  EXPECT_TRUE(v.IsPaused());
  ExpectHeard(Advance(0.3), false);
  EXPECT_NEAR(v.Position(), 0.1, kPlace) << "a pause longer than the rest of the clip";

  v.Resume();
  EXPECT_TRUE(v.IsPlaying());
  EXPECT_FALSE(v.IsPaused());
  ExpectHeard(Advance(0.05), true);  // 0.10..0.15: the tone
  EXPECT_NEAR(v.Position(), 0.15, kPlace);
  Advance(0.1);
  ExpectHeard(Advance(0.05), false);  // 0.25..0.30: the silent tail, not the start again
  Advance(0.15);
  EXPECT_TRUE(v.IsPlaying()) << "0.05 s of the clip are left";
  Advance(0.1);
  EXPECT_FALSE(v.IsPlaying()) << "the clip has ended";
  EXPECT_EQ(v.Position(), 0);
}

TEST_P(VoicePauseTest, StopPlayAndPauseFromEachState) {
  struct Case {
    const char* name;
    std::function<void(Voice&)> act;  // on a voice paused 0.1 s into the clip
    bool playing;
    bool paused;
    double placeAfter;  // seconds into the clip 0.05 s after the act
  };
  const Case cases[] = {
      {"stop a paused voice", [](Voice& v) { v.Stop(); }, false, false, 0},
      {"stopped, then resumed", [](Voice& v) { v.Stop(), v.Resume(); }, false, false, 0},
      {"play a paused voice", [](Voice& v) { v.Play(); }, true, false, 0.05},
      {"pause again", [](Voice& v) { v.Pause(); }, false, true, 0.1},
      {"resume twice", [](Voice& v) { v.Resume(), v.Resume(); }, true, false, 0.15},
      {"pause a stopped voice", [](Voice& v) { v.Stop(), v.Pause(), v.Resume(); }, false, false, 0},
      {"new clip", [this](Voice& v) { v.SetClip(loop), v.Resume(); }, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Voice v = device.CreateVoice();
    v.SetClip(blip);
    v.Play();
    Advance(0.1);
    v.Pause();
    c.act(v);
    EXPECT_EQ(v.IsPlaying(), c.playing);
    EXPECT_EQ(v.IsPaused(), c.paused);
    ExpectHeard(Advance(0.05), c.playing);
    EXPECT_NEAR(v.Position(), c.placeAfter, kPlace);
    device.DestroyVoice(v);
  }
}

// One voice per case looping a 1 s tone: set up, 0.1 s, the listener pause, 0.2 s, lifted,
// 0.1 s. Where the voice stands at the end of the pause and after tells whether it was held.
TEST_P(VoicePauseTest, ListenerPauseHoldsWhatPlaysAndGivesBackExactlyThat) {
  struct Case {
    const char* name;
    std::function<void(Voice&)> before;   // at the start
    std::function<void(Voice&)> atPause;  // just before the pause
    std::function<void(Voice&)> during;   // right after the pause began
    bool playingDuring;
    double placeAtLift;
    double placeAfter;
  };
  auto none = [](Voice&) {};
  auto play = [](Voice& v) { v.Play(); };
  auto pause = [](Voice& v) { v.Pause(); };
  auto ignoreAndPlay = [](Voice& v) { v.SetIgnoreListenerPause(true), v.Play(); };
  const Case cases[] = {
      {"playing", play, none, none, true, 0.1, 0.2},
      {"ignores the pause", ignoreAndPlay, none, none, true, 0.3, 0.4},
      {"paused before", play, pause, none, false, 0.1, 0.1},
      {"stopped", none, none, none, false, 0, 0},
      {"played during", none, none, play, true, 0, 0.1},
      {"ignores, played during", none, none, ignoreAndPlay, true, 0.2, 0.3},
      {"restarted during", play, none, play, true, 0, 0.1},
      {"paused during", play, none, pause, false, 0.1, 0.1},
      {"resumed during", play, pause, [](Voice& v) { v.Resume(); }, true, 0.1, 0.2},
      {"stopped during", play, none, [](Voice& v) { v.Stop(); }, false, 0, 0},
      {"starts ignoring during", play, none, [](Voice& v) { v.SetIgnoreListenerPause(true); }, true,
       0.3, 0.4},
      {"stops ignoring during", ignoreAndPlay, none,
       [](Voice& v) { v.SetIgnoreListenerPause(false); }, true, 0.1, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Voice v = device.CreateVoice();
    v.SetClip(loop);
    v.SetLoop(true);
    c.before(v);
    Advance(0.1);
    c.atPause(v);
    device.SetListenerPause(true);
    EXPECT_TRUE(device.ListenerPaused());
    c.during(v);
    EXPECT_EQ(v.IsPlaying(), c.playingDuring);
    Advance(0.1);
    ExpectHeard(Advance(0.1), c.placeAtLift > 0.1 + kPlace);
    EXPECT_NEAR(v.Position(), c.placeAtLift, kPlace);

    device.SetListenerPause(false);
    Advance(0.1);
    EXPECT_NEAR(v.Position(), c.placeAfter, kPlace);
    EXPECT_EQ(v.IsPlaying(), c.placeAfter > 0 && !v.IsPaused());
    device.DestroyVoice(v);
  }
}

TEST_P(VoicePauseTest, ListenerPauseOutlivesAReopenedDevice) {
  device.SetListenerPause(true);
  AudioDeviceDef def;
  def.kind = GetParam();
  def.loopbackRate = kMixRate;
  ASSERT_TRUE(device.Open(def));
  EXPECT_TRUE(device.ListenerPaused());
  Voice v = device.CreateVoice();
  v.SetClip(device.MakeClip("again", Tone(kLowHz, 1.0), 1, kMixRate));
  v.Play();
  ExpectHeard(Advance(0.1), false);
  EXPECT_EQ(v.Position(), 0);
  device.SetListenerPause(false);
  ExpectHeard(Advance(0.1), true);
}

// ---------------------------------------------------------------- sources

// A data folder of our own with two measurable loops, heard through the loopback mix.
class SourcePauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "sounds");
    fs::create_directories(dir / "scenes");
    ASSERT_EQ(WriteWav((dir / "sounds" / "low.wav").string(), Tone(kLowHz, 1.0), kMixRate), "");
    ASSERT_EQ(WriteWav((dir / "sounds" / "high.wav").string(), Tone(kHighHz, 1.0), kMixRate), "");
    data = std::make_unique<DataSet>(dir.string());
    data->Attach(rt);
    SetCurrentDataSet(data.get());
    AudioDeviceDef def;
    def.kind = AudioDeviceKind::Loopback;
    def.loopbackRate = kMixRate;
    audio = rt.AddSystem(std::make_unique<AudioSystem>(def));
    if (!audio->device().IsLoopback()) GTEST_SKIP() << "no loopback mixing on this machine";
  }
  void TearDown() override { SetCurrentDataSet(nullptr); }

  AudioSource& MakeSource(const std::string& clip, bool loop = true) {
    auto* s = rt.CreateObject(clip).AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return *s;
  }
  // Each tone's level over the next 9000 samples (whole periods of both), after a short
  // settle for the mixer's gain ramps.
  struct Heard {
    bool low, high;
  };
  Heard Listen() {
    Render(0.02);
    const auto mix = Left(audio->device().RenderSamples(9000));
    return {ToneLevel(mix, kLowHz) > 0.05, ToneLevel(mix, kHighHz) > 0.05};
  }
  void Render(double seconds) {
    audio->device().RenderSamples(int(std::lround(seconds * kMixRate)));
  }
  static std::string Call(AudioSource& s, const char* method) { return CallMethod(s, method, {}); }

  ScratchDir dir{"pause"};
  Runtime rt;
  std::unique_ptr<DataSet> data;
  AudioSystem* audio = nullptr;
};

TEST_F(SourcePauseTest, PauseHoldsTheClipAndItsOneShotsThroughTheBindings) {
  AudioSource& s = MakeSource("low");
  s.Play();
  s.PlayOneShot("high");
  Render(0.1);
  ASSERT_TRUE(s.isPlaying());
  const float place = s.time();
  ASSERT_NEAR(place, 0.1, kPlace);

  ASSERT_EQ(Call(s, "Pause"), "");
  EXPECT_FALSE(s.isPlaying());
  Heard h = Listen();
  EXPECT_FALSE(h.low);
  EXPECT_FALSE(h.high) << "the one-shot pauses with its source";
  EXPECT_FLOAT_EQ(s.time(), place);

  ASSERT_EQ(Call(s, "UnPause"), "");
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), place, kPlace);
  h = Listen();
  EXPECT_TRUE(h.low);
  EXPECT_TRUE(h.high);

  s.Pause();
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.time(), 0);
  s.UnPause();
  h = Listen();
  EXPECT_FALSE(h.low || h.high) << "a stopped source stays stopped";
}

TEST_F(SourcePauseTest, ListenerPauseLetsThroughOnlySourcesThatIgnoreIt) {
  // The click's flag comes from scene data, as the game's panels set it.
  std::ofstream(dir / "scenes" / "Menu.json") << R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "low", "loop": true}]},
    {"name": "Click", "components": [
      {"type": "AudioSource", "clip": "high", "loop": true, "ignoreListenerPause": true}]}
  ]})";
  ASSERT_EQ(rt.LoadSceneNow("Menu"), "");
  AudioSource& music = *rt.FindByPath("Music", rt.activeScene())->GetComponent<AudioSource>();
  AudioSource& click = *rt.FindByPath("Click", rt.activeScene())->GetComponent<AudioSource>();
  ASSERT_TRUE(click.ignoreListenerPause);
  music.Play();
  Render(0.1);
  const float place = music.time();

  AudioListener::SetPause(true);
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_TRUE(music.isPlaying()) << "held, not stopped";
  click.Play();
  Heard h = Listen();
  EXPECT_FALSE(h.low);
  EXPECT_TRUE(h.high);
  EXPECT_FLOAT_EQ(music.time(), place);

  // A one-shot on a held source waits too; the flag written straight to the field counts
  // from the end of the frame.
  click.Stop();
  music.PlayOneShot("high");
  EXPECT_FALSE(Listen().high);
  click.ignoreListenerPause = false;
  click.Play();
  EXPECT_FALSE(Listen().high);
  click.ignoreListenerPause = true;
  rt.Frame(kFrame);
  EXPECT_TRUE(Listen().high);

  click.Stop();
  music.Play();  // from the start, which waits too
  AudioListener::SetPause(false);
  EXPECT_FALSE(AudioListener::pause());
  h = Listen();
  EXPECT_TRUE(h.low);
  EXPECT_TRUE(h.high) << "the one-shot played during the pause is let go too";
  EXPECT_NEAR(music.time(), 0.02 + 9000.0 / kMixRate, kPlace);
}

TEST_F(SourcePauseTest, DestroyingAPausedSourceGivesBackItsVoices) {
  struct Case {
    const char* name;
    bool byListener;  // held by the listener pause rather than paused on its own
  };
  for (const Case& c : {Case{"paused", false}, Case{"held by the listener", true}}) {
    SCOPED_TRACE(c.name);
    const int before = audio->device().VoiceCount();
    AudioSource& s = MakeSource("low");
    s.Play();
    s.PlayOneShot("high");
    Render(0.05);
    ASSERT_EQ(audio->device().VoiceCount(), before + 2);
    if (c.byListener)
      AudioListener::SetPause(true);
    else
      s.Pause();
    Destroy(s.objectRef());
    rt.Frame(kFrame);
    EXPECT_EQ(audio->device().VoiceCount(), before);
    AudioListener::SetPause(false);
    const Heard h = Listen();
    EXPECT_FALSE(h.low || h.high) << "nothing comes back when the pause ends";
  }
}

TEST_F(SourcePauseTest, AppSentAwayHoldsItsSoundsUntilItIsBack) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  auto appEvent = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  };
  auto windowEvent = [](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  struct Case {
    const char* name;
    SDL_Event away, back;
    bool pausedBefore;  // a pause panel was already up: it stays up after the return
  };
  const Case cases[] = {
      {"phone", appEvent(SDL_APP_WILLENTERBACKGROUND), appEvent(SDL_APP_DIDENTERFOREGROUND), false},
      {"window", windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_RESTORED),
       false},
      {"window over a pause", windowEvent(SDL_WINDOWEVENT_MINIMIZED),
       windowEvent(SDL_WINDOWEVENT_RESTORED), true},
  };
  AudioSource& music = MakeSource("low");
  music.Play();
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    AudioListener::SetPause(c.pausedBefore);
    ASSERT_EQ(SDL_PushEvent(&c.away), 1);
    EXPECT_FALSE(audio->inBackground()) << "taken up at the next frame";
    rt.Frame(kFrame);
    EXPECT_TRUE(audio->inBackground());
    EXPECT_TRUE(AudioListener::pause());
    EXPECT_FALSE(Listen().low);
    ASSERT_EQ(SDL_PushEvent(&c.back), 1);
    rt.Frame(kFrame);
    EXPECT_FALSE(audio->inBackground());
    EXPECT_EQ(AudioListener::pause(), c.pausedBefore);
    EXPECT_EQ(Listen().low, !c.pausedBefore);
    AudioListener::SetPause(false);
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace ink
