// Sound sources on objects, heard through the loopback mix: what plays, how loud, for how
// long, and what happens to it when its object goes away. Then the same sources on a device
// without sound, and the light-impact vibration.
#include "engine/audio/audio_source.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "engine/platform/haptics.h"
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
// Two tones whose periods are whole samples (100 and 60), so a window of kWindow samples
// holds whole cycles of both and each can be measured apart from the other.
constexpr double kLowHz = 441;
constexpr double kHighHz = 735;
constexpr int kWindow = 9000;
constexpr double kToneAmplitude = 0.25;
constexpr double kQuiet = 1e-6;

// A data folder of our own: a few measurable tones under sounds/, and scenes/.
class SourceMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "sounds");
    fs::create_directories(dir / "scenes");
    const struct {
      const char* name;
      std::vector<int16_t> samples;
    } sounds[] = {
        {"low", Tone(kLowHz, 1.0)},
        {"high", Tone(kHighHz, 1.0)},
        {"short", Tone(kLowHz, 0.1)},
        {"blip", Tone(kLowHz, 0.1, 0.2)},  // a tone, then silence
    };
    for (const auto& s : sounds)
      ASSERT_EQ(
          WriteWav((dir / "sounds" / (std::string(s.name) + ".wav")).string(), s.samples, kMixRate),
          "");
    data = std::make_unique<DataSet>(dir.string());
    data->Attach(rt);
    SetCurrentDataSet(data.get());

    AudioDeviceDef def;
    def.kind = AudioDeviceKind::Loopback;
    def.loopbackRate = kMixRate;
    audio = rt.AddSystem(std::make_unique<AudioSystem>(def));
    if (!audio->device().IsLoopback()) GTEST_SKIP() << "no loopback mixing on this machine";

    // How loud a tone comes out in one channel when played straight on the device: the
    // yardstick for every level below (panning a mono clip to stereo lowers it).
    AudioDevice& device = audio->device();
    Voice v = device.CreateVoice();
    v.SetClip(device.LoadClip((dir / "sounds" / "low.wav").string()));
    v.SetLoop(true);
    v.Play();
    Render(0.05);
    unit = ToneLevel(Window(), kLowHz);
    device.DestroyVoice(v);
    Render(0.05);
    ASSERT_GT(unit, 0.1 * kToneAmplitude);
  }
  void TearDown() override { SetCurrentDataSet(nullptr); }

  AudioSource& MakeSource(const std::string& clip, bool loop = false,
                          const std::string& name = "Speaker") {
    auto* s = rt.CreateObject(name).AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return *s;
  }
  std::vector<float> Render(double seconds) {
    return Left(audio->device().RenderSamples(int(std::lround(seconds * kMixRate))));
  }
  std::vector<float> Window() { return Left(audio->device().RenderSamples(kWindow)); }

  ScratchDir dir{"sources"};
  Runtime rt;
  std::unique_ptr<DataSet> data;
  AudioSystem* audio = nullptr;
  double unit = 0;  // level of a full-volume tone in the mix
};

TEST_F(SourceMixTest, PlaysItsClipFromTheStartAndStopSilences) {
  AudioSource& s = MakeSource("blip");
  EXPECT_FALSE(s.isPlaying());
  EXPECT_LE(Peak(Render(0.05)), kQuiet);

  s.Play();
  EXPECT_EQ(s.loadedClip().Path(), (dir / "sounds" / "blip.wav").string());
  EXPECT_TRUE(s.isPlaying());
  EXPECT_GT(Peak(Render(0.05)), 0.5 * unit);
  Render(0.1);  // into the silent tail
  ASSERT_TRUE(s.isPlaying());
  ASSERT_LE(Peak(Render(0.02)), kQuiet);
  s.Play();  // again from the start, not from where it was
  EXPECT_GT(Peak(Render(0.05)), 0.5 * unit);

  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_LE(Peak(Render(0.05)), kQuiet);
}

TEST_F(SourceMixTest, VolumeMuteAndGlobalVolumeScaleTheLevel) {
  AudioSource& s = MakeSource("low", true);
  s.Play();
  Render(0.05);  // the mixer ramps to a new gain; measure once it has
  const double full = ToneLevel(Window(), kLowHz);
  ASSERT_NEAR(full, unit, 0.01 * unit);

  struct Case {
    const char* name;
    float volume;
    bool mute;
    float global;
    bool direct;  // written to the fields, reaching the voice at the end of a frame
    double ratio;
  };
  const Case cases[] = {
      {"half volume", 0.5f, false, 1, false, 0.5},
      {"half global", 1, false, 0.5f, false, 0.5},
      {"both halved", 0.5f, false, 0.5f, false, 0.25},
      {"global off", 1, false, 0, false, 0},
      {"muted", 1, true, 1, false, 0},
      {"volume field", 0.25f, false, 1, true, 0.25},
      {"mute field", 1, true, 1, true, 0},
      {"too loud", 3, false, 1, false, 1},
      {"all up", 1, false, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.direct) {
      s.volume = c.volume;
      s.mute = c.mute;
      rt.Frame(kFrame);
    } else {
      s.SetVolume(c.volume);
      s.SetMute(c.mute);
    }
    AudioListener::SetVolume(c.global);
    EXPECT_FLOAT_EQ(AudioListener::volume(), c.global);
    Render(0.05);
    const auto mix = Window();
    if (c.ratio == 0)
      EXPECT_LE(Peak(mix), kQuiet);
    else
      EXPECT_NEAR(ToneLevel(mix, kLowHz) / full, c.ratio, 0.03);
    EXPECT_TRUE(s.isPlaying()) << "silence by volume is not a stop";
  }
}

TEST_F(SourceMixTest, PitchFieldChangesWhatIsHeard) {
  AudioSource& s = MakeSource("low", true);
  s.pitch = kHighHz / kLowHz;  // written before the first play
  s.Play();
  Render(0.05);
  const auto mix = Window();
  EXPECT_NEAR(ToneLevel(mix, kHighHz), unit, 0.05 * unit);
  EXPECT_LT(ToneLevel(mix, kLowHz), 0.05 * unit);
}

TEST_F(SourceMixTest, OnlyALoopedSourceOutlastsItsClip) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looped" : "once");
    AudioSource& s = MakeSource("short", loop);
    s.Play();
    Render(0.35);  // three and a half times the clip
    EXPECT_EQ(s.isPlaying(), loop);
    const double peak = Peak(Render(0.04));
    if (loop)
      EXPECT_GT(peak, 0.5 * unit);
    else
      EXPECT_LE(peak, kQuiet);
    s.Stop();
  }
}

TEST_F(SourceMixTest, SceneDataSetsTheFieldsAndPlayOnAwakePlays) {
  std::ofstream(dir / "scenes" / "Speakers.json") << R"({"objects": [
    {"name": "Music", "components": [{"type": "AudioSource", "clip": "low", "volume": 0.5,
      "loop": true, "playOnAwake": true}]},
    {"name": "Click", "components": [{"type": "AudioSource", "clip": "high", "pitch": 1.5,
      "mute": true}]}
  ]})";
  ASSERT_EQ(rt.LoadSceneNow("Speakers"), "");
  auto* music = rt.Find("Music")->GetComponent<AudioSource>();
  auto* click = rt.Find("Click")->GetComponent<AudioSource>();
  ASSERT_TRUE(music && click);
  EXPECT_FLOAT_EQ(click->pitch, 1.5f);
  EXPECT_TRUE(click->mute);
  EXPECT_FALSE(click->playOnAwake);

  EXPECT_TRUE(music->isPlaying()) << "played as it woke, before any frame";
  EXPECT_FALSE(click->isPlaying());
  Render(0.05);
  auto mix = Window();
  EXPECT_NEAR(ToneLevel(mix, kLowHz), 0.5 * unit, 0.03 * unit);
  EXPECT_LT(ToneLevel(mix, kHighHz), 0.03 * unit);

  // Scene data calls the bound methods by name.
  EXPECT_EQ(CallMethod(*click, "SetMute", false), "");
  EXPECT_EQ(CallMethod(*click, "SetPitch", 1.0f), "");
  EXPECT_EQ(CallMethod(*click, "Play", {}), "");
  EXPECT_EQ(CallMethod(*music, "Stop", {}), "");
  Render(0.05);
  mix = Window();
  EXPECT_NEAR(ToneLevel(mix, kHighHz), unit, 0.03 * unit);
  EXPECT_LT(ToneLevel(mix, kLowHz), 0.03 * unit);
}

TEST_F(SourceMixTest, SwitchingOffStopsEverythingItPlays) {
  enum class Off { Object, Parent, Component };
  for (Off off : {Off::Object, Off::Parent, Off::Component}) {
    SCOPED_TRACE(int(off));
    Object& parent = rt.CreateObject("Room");
    AudioSource& s = MakeSource("low", true);
    s.transform().SetParent(&parent.transform());
    s.Play();
    s.PlayOneShot("high");
    ASSERT_GT(Peak(Render(0.05)), 0.5 * unit);

    switch (off) {
      case Off::Object:
        s.object().SetActive(false);
        break;
      case Off::Parent:
        parent.SetActive(false);
        break;
      case Off::Component:
        s.SetEnabled(false);
        break;
    }
    EXPECT_FALSE(s.isPlaying());
    EXPECT_LE(Peak(Render(0.05)), kQuiet);

    LogCapture log;
    s.Play();
    s.PlayOneShot("high");
    EXPECT_FALSE(s.isPlaying()) << "a switched-off source does not play";
    EXPECT_EQ(log.Entries().size(), 2u);

    // Back on: without playOnAwake it stays quiet; with it, it plays again.
    s.object().SetActive(true);
    parent.SetActive(true);
    s.SetEnabled(true);
    EXPECT_FALSE(s.isPlaying());
    s.SetEnabled(false);
    s.playOnAwake = true;
    s.SetEnabled(true);
    EXPECT_TRUE(s.isPlaying());
    rt.DestroyImmediate(parent);
  }
}

TEST_F(SourceMixTest, DestroyingReleasesItsVoices) {
  for (bool wholeObject : {true, false}) {
    SCOPED_TRACE(wholeObject ? "object destroyed" : "component destroyed");
    const int before = audio->device().VoiceCount();
    AudioSource& s = MakeSource("low", true);
    EXPECT_EQ(audio->device().VoiceCount(), before) << "no voice until it plays";
    s.Play();
    s.PlayOneShot("high");
    EXPECT_EQ(audio->device().VoiceCount(), before + 2);
    if (wholeObject)
      Destroy(s.objectRef());
    else
      Destroy(&s);
    rt.Frame(kFrame);
    EXPECT_EQ(audio->device().VoiceCount(), before);
    EXPECT_LE(Peak(Render(0.05)), kQuiet);
  }
}

TEST_F(SourceMixTest, AClonePlaysOnVoicesOfItsOwn) {
  AudioSource& original = MakeSource("low", true);
  original.Play();
  Object& copy = rt.Instantiate(original.object());
  auto* clone = copy.GetComponent<AudioSource>();
  EXPECT_EQ(clone->clip, "low");
  EXPECT_TRUE(clone->loop);
  EXPECT_FALSE(clone->isPlaying()) << "the copy took the fields, not the playing voice";
  clone->Play();
  const int playing = audio->device().VoiceCount();
  rt.DestroyImmediate(copy);
  EXPECT_EQ(audio->device().VoiceCount(), playing - 1);
  EXPECT_TRUE(original.isPlaying());
  EXPECT_GT(Peak(Render(0.05)), 0.5 * unit);
}

TEST_F(SourceMixTest, OneShotsOverlapTheClipAndEachOther) {
  AudioSource& s = MakeSource("high", true);
  s.Play();
  s.PlayOneShot("low", 0.5f);
  Render(0.05);
  const auto one = Window();
  EXPECT_NEAR(ToneLevel(one, kHighHz), unit, 0.03 * unit) << "the clip plays on";
  EXPECT_NEAR(ToneLevel(one, kLowHz), 0.5 * unit, 0.03 * unit);
  EXPECT_EQ(s.loadedClip().Path(), (dir / "sounds" / "high.wav").string());

  // Started a whole number of periods later, the second copy adds in phase to the first.
  s.PlayOneShot("low", 0.5f);
  Render(0.05);
  EXPECT_NEAR(ToneLevel(Window(), kLowHz), unit, 0.05 * unit);

  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_LE(Peak(Render(0.05)), kQuiet);

  // Fired every frame, one-shots reuse a bounded set of voices.
  const int before = audio->device().VoiceCount();
  for (int i = 0; i < 40; ++i) s.PlayOneShot("low");
  EXPECT_TRUE(s.isPlaying());
  EXPECT_LE(s.oneShotVoices(), 8);
  EXPECT_LE(audio->device().VoiceCount(), before + 8);
}

TEST_F(SourceMixTest, MissingClipLogsOneLineAndStaysSilent) {
  LogCapture log;
  AudioSource& s = MakeSource("no_such_sound");
  s.Play();
  s.Play();
  s.PlayOneShot("no_such_sound");
  EXPECT_FALSE(s.isPlaying());
  EXPECT_LE(Peak(Render(0.05)), kQuiet);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no_such_sound.wav"), std::string::npos) << lines[0];

  // A source given no clip at all is simply quiet, with nothing to report.
  AudioSource& blank = MakeSource("");
  blank.Play();
  EXPECT_FALSE(blank.isPlaying());
  EXPECT_EQ(log.Lines().size(), 1u);
}

// ---- without sound: state kept by the clock --------------------------------------------------

TEST(SourceWithoutSound, PlayingEndsWhenItsClipHasPassedEvenWhilePaused) {
  struct Case {
    const char* name;
    float timeScale;
    float pitch;
    bool loop;
    bool brokenDevice;  // a system device that will not open, instead of the null one
  };
  const Case cases[] = {
      {"running", 1, 1, false, false},
      {"paused", 0, 1, false, false},
      {"paused at double speed", 0, 2, false, false},
      {"paused and looping", 0, 1, true, false},
      {"no sound device", 1, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Runtime rt;
    if (c.brokenDevice) {
      AudioDeviceDef def;
      def.kind = AudioDeviceKind::Default;
      def.deviceName = "inkfall-no-such-device";
      rt.AddSystem(std::make_unique<AudioSystem>(def));
      EXPECT_EQ(log.Entries().size(), 1u) << "one line says the game goes silent";
    }
    // Without an audio system the first source makes a null one.
    auto* s = rt.CreateObject("Speaker").AddComponent<AudioSource>();
    s->clip = "coin";  // a shipped sound
    s->pitch = c.pitch;
    s->loop = c.loop;
    Time::SetTimeScale(c.timeScale);
    s->Play();
    ASSERT_NE(AudioSystem::Find(), nullptr);
    EXPECT_TRUE(AudioSystem::Find()->device().IsSilent());
    const double length = s->loadedClip().Duration() / c.pitch;
    ASSERT_GT(length, 0.05) << s->loadedClip().Path();

    int frames = 0;
    for (; (frames + 2) * kFrame < length; ++frames) rt.Frame(kFrame);
    EXPECT_TRUE(s->isPlaying()) << "after " << frames << " frames";
    for (; frames * kFrame < length + 2 * kFrame; ++frames) rt.Frame(kFrame);
    EXPECT_EQ(s->isPlaying(), c.loop);
    EXPECT_EQ(log.Entries().size(), c.brokenDevice ? 1u : 0u);
  }
}

TEST(SoundNames, NameOrPathPicksTheFile) {
  const std::string root = "/games/inkfall/data";
  DataSet data(root);
  SetCurrentDataSet(&data);
  struct Case {
    std::string given, file;
  };
  const Case cases[] = {
      {"coin", root + "/sounds/coin.wav"},
      {"sounds/extra/bell.wav", root + "/sounds/extra/bell.wav"},
      {"tune.wav", root + "/tune.wav"},
      {"/tmp/mine.wav", "/tmp/mine.wav"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioSystem::ClipPath(c.given), c.file) << c.given;
  SetCurrentDataSet(nullptr);
}

// ---- haptics ---------------------------------------------------------------------------------

TEST(Haptics, EveryLightImpactIsCountedAndLogged) {
  Haptics::ResetCount();
  LogCapture log;
  for (int i = 0; i < 3; ++i) Haptics::LightImpact();
  EXPECT_EQ(Haptics::LightImpactCount(), 3);
  EXPECT_EQ(log.Count("Haptics: light impact"), 3);
  Haptics::ResetCount();
  EXPECT_EQ(Haptics::LightImpactCount(), 0);
}

// What a controller was asked to do, from SDL's virtual joystick driver.
struct RumbleLog {
  std::vector<std::pair<Uint16, Uint16>> calls;  // low, high motor strength
};

int RecordRumble(void* userdata, Uint16 low, Uint16 high) {
  static_cast<RumbleLog*>(userdata)->calls.emplace_back(low, high);
  return 0;
}

TEST(Haptics, ShortSoftRumbleOnAControllerPluggedInAnyTime) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    GTEST_SKIP() << "no game controller support: " << SDL_GetError();
  Haptics::SetRumbleEnabled(true);  // a headless game earlier in this process switched it off
  Haptics::LightImpact();           // nothing connected yet
  const int already = Haptics::OpenControllers();

  RumbleLog rumble;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Inkfall test pad";
  desc.userdata = &rumble;
  desc.Rumble = RecordRumble;
  const int device = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(device, 0) << SDL_GetError();
  if (!SDL_IsGameController(device)) {
    SDL_JoystickDetachVirtual(device);
    GTEST_SKIP() << "virtual pads are not game controllers in this SDL";
  }
  SDL_PumpEvents();

  // Switched off (headless), an impact is counted but no pad is opened or shaken.
  Haptics::SetRumbleEnabled(false);
  const int counted = Haptics::LightImpactCount();
  Haptics::LightImpact();
  EXPECT_EQ(Haptics::LightImpactCount(), counted + 1);
  EXPECT_EQ(Haptics::OpenControllers(), already);
  EXPECT_TRUE(rumble.calls.empty());
  Haptics::SetRumbleEnabled(true);

  Haptics::LightImpact();
  EXPECT_EQ(Haptics::OpenControllers(), already + 1);
  ASSERT_FALSE(rumble.calls.empty());
  const auto [low, high] = rumble.calls.front();
  EXPECT_EQ(low, kLightImpactRumble.lowFrequency);
  EXPECT_EQ(high, kLightImpactRumble.highFrequency);
  EXPECT_GT(int(low) + int(high), 0);
  EXPECT_LT(int(low), 0x8000) << "light: well under half strength";
  EXPECT_LE(kLightImpactRumble.durationMs, 40u);

  // SDL ends the rumble itself once the duration has passed.
  const auto start = std::chrono::steady_clock::now();
  while (rumble.calls.back() != std::pair<Uint16, Uint16>{0, 0} &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    SDL_Delay(5);
    SDL_GameControllerUpdate();
  }
  EXPECT_EQ(rumble.calls.back(), (std::pair<Uint16, Uint16>{0, 0}));

  SDL_JoystickDetachVirtual(device);
  SDL_PumpEvents();
  Haptics::LightImpact();
  EXPECT_EQ(Haptics::OpenControllers(), already);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace ink
