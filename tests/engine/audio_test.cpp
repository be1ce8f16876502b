// Audio: what the loopback mix really contains, state tracking without a device, clip
// loading, and the synthesiser that makes the game's sounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "tests/engine/mix_signal.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// Clips made at this same rate need no rate conversion at pitch 1, and seconds times this value
// gives the number of frames to render.
constexpr int kMixRate = 44100;

// Builds mono 16-bit samples starting at phase zero, so a clip begins without a jump. The length
// is rounded, not cut: 0.1 s at 44100 gives exactly 4410 samples. The default amplitude peaks near
// 16384, half of full scale.
std::vector<int16_t> SineSamples(double hz, double seconds, int rate, double amplitude = 0.5) {
  std::vector<int16_t> out(size_t(std::lround(seconds * rate)));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * double(i) / rate)));
  return out;
}

// Left channel of an interleaved stereo mix.
std::vector<float> Left(const std::vector<float>& stereo) {
  // Stereo samples alternate left, right, so there are half as many frames as values and frame i
  // has its left sample at 2 * i.
  std::vector<float> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
  return out;
}

// Works in the units of the input: floats from the mix give levels up to about 1, int16_t samples
// up to 32768. Compare results of the same sample type only. An empty input gives 0 instead of
// dividing by zero.
template <class T>
double Rms(const std::vector<T>& x) {
  double sum = 0;
  for (T v : x) sum += double(v) * double(v);
  return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

// Each value is widened to double before its sign is dropped, so the int16_t value -32768 counts
// as 32768 instead of overflowing. An empty input gives 0.
template <class T>
double Peak(const std::vector<T>& x) {
  double peak = 0;
  for (T v : x) peak = std::max(peak, std::abs(double(v)));
  return peak;
}

// Frequency of a plain tone from how often it changes sign.
template <class T>
double ZeroCrossingHz(const std::vector<T>& x, int rate, size_t from = 0, size_t to = SIZE_MAX) {
  // The default end means the whole signal. The range must not be empty once clamped, because its
  // length is the divisor below.
  to = std::min(to, x.size());
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((x[i - 1] < 0) != (x[i] < 0)) ++crossings;
  // A cycle changes sign twice, hence the half. A 440 Hz tone over 0.2 s crosses about 176 times:
  // 176 / 2 / 0.2 = 440. One crossing more or less moves the result by 2.5 Hz at that length, so
  // short ranges need wider tolerances.
  return crossings / 2.0 / (double(to - from) / rate);
}

// ---- the loopback mix ----------------------------------------------------------------------

// Every case runs with both sample types the loopback device offers.
class LoopbackTest : public ::testing::TestWithParam<LoopbackSampleType> {
 protected:
  // Leaves every test with an open device and a voice holding a half-second 440 Hz tone, not yet
  // playing. Skipping here also keeps the test body from running, so the bodies may rely on the
  // loopback device being open.
  void SetUp() override {
    AudioDeviceDef def;
    def.kind = AudioDeviceKind::Loopback;
    def.loopbackRate = kMixRate;
    def.loopbackType = GetParam();
    // Captures what Open logs, so that the skip message can quote the last line as the reason.
    LogCapture log;
    if (!device.Open(def)) {
      const auto lines = log.Lines();
      GTEST_SKIP() << "no loopback mixing here: " << (lines.empty() ? "?" : lines.back());
    }
    ASSERT_TRUE(device.IsLoopback());
    tone = device.MakeClip("a440", SineSamples(440, 0.5, kMixRate), 1, kMixRate);
    voice = device.CreateVoice();
    voice.SetClip(tone);
  }

  // Rendering is what moves the mix forward: each call continues where the previous one ended.
  // Tests therefore also call it just to let time pass and ignore the result. 0.05 s is 2205
  // frames.
  std::vector<float> Render(double seconds) {
    return Left(device.RenderSamples(int(std::lround(seconds * kMixRate))));
  }

  // 16-bit output carries dither noise of a step or two.
  double Quiet() const { return GetParam() == LoopbackSampleType::Int16 ? 4.0 / 32768 : 1e-6; }

  // Declared before the clip and the voice, so it is destroyed after both handles into it.
  AudioDevice device;
  AudioClip tone;
  Voice voice;
};

INSTANTIATE_TEST_SUITE_P(BothSampleTypes, LoopbackTest,
                         ::testing::Values(LoopbackSampleType::Float32, LoopbackSampleType::Int16),
                         [](const auto& info) {
                           // GoogleTest appends this to each test name in place of the index 0 or
                           // 1. It accepts only letters, digits and underscores there.
                           return info.param == LoopbackSampleType::Float32 ? "Float" : "Short";
                         });

// The voice already has its clip, so the first check shows that a clip alone makes no sound. The
// second shows that the mix can carry sound at all; without it, the silence would prove nothing.
TEST_P(LoopbackTest, SilentWhenNothingPlays) {
  EXPECT_LE(Peak(Render(0.1)), Quiet());
  voice.Play();
  EXPECT_GT(Peak(Render(0.1)), 0.1);
}

TEST_P(LoopbackTest, PitchScalesTheHeardFrequency) {
  struct Case {
    float pitch;
    double hz;
  };
  for (Case c : {Case{1, 440}, Case{2, 880}, Case{0.5f, 220}}) {
    SCOPED_TRACE(c.pitch);
    voice.SetPitch(c.pitch);
    voice.Play();
    // Short enough for every pitch: at double speed the 0.5 s tone lasts 0.25 s. The lowest tone,
    // 220 Hz, may be off by 4.4 Hz, which leaves room for one miscounted crossing of 2.5 Hz.
    const auto mix = Render(0.2);
    EXPECT_NEAR(ZeroCrossingHz(mix, kMixRate), c.hz, c.hz * 0.02);
    voice.Stop();
  }
}

TEST_P(LoopbackTest, VoiceAndGlobalVolumeScaleTheLevel) {
  // The test renders about a second in total, twice the length of the tone, so the voice has to
  // loop to be heard to the end.
  voice.SetLoop(true);
  voice.Play();
  Render(0.05);  // let the mixer settle on the gain
  // Levels are compared with this measured one, not with the clip's own amplitude, because the
  // mixer lowers a mono clip when it spreads it over two channels.
  const double full = Rms(Render(0.1));
  ASSERT_GT(full, 0.1);

  struct Case {
    float voice, global;
    double ratio;
  };
  // The two volumes multiply: 0.5 and 0.5 give 0.25. The last case follows two silent ones and
  // shows that the level comes back without a new Play.
  for (Case c : {Case{0.5f, 1, 0.5}, Case{1, 0.5f, 0.5}, Case{0.5f, 0.5f, 0.25}, Case{1, 0, 0},
                 Case{0, 1, 0}, Case{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "voice " << c.voice << " global " << c.global);
    voice.SetVolume(c.voice);
    device.SetGlobalVolume(c.global);
    Render(0.05);
    const auto mix = Render(0.1);
    if (c.ratio == 0)
      EXPECT_LE(Peak(mix), Quiet());
    else
      EXPECT_NEAR(Rms(mix) / full, c.ratio, 0.03);
  }
}

TEST_P(LoopbackTest, StopSilencesAtOnce) {
  voice.Play();
  Render(0.05);
  // Nothing is rendered between this and the check below, so any tail left after the stop would
  // show up in the peak.
  voice.Stop();
  EXPECT_FALSE(voice.IsPlaying());
  EXPECT_LE(Peak(Render(0.1)), Quiet());
}

TEST_P(LoopbackTest, ClipEndsOrLoops) {
  // At 0.1 s the clip is still playing after the first render of 0.05 s, and 0.05 s past its end
  // after the second render of 0.1 s.
  AudioClip shortTone = device.MakeClip("short", SineSamples(440, 0.1, kMixRate), 1, kMixRate);
  voice.SetClip(shortTone);
  voice.Play();
  Render(0.05);
  EXPECT_TRUE(voice.IsPlaying());
  Render(0.1);
  EXPECT_FALSE(voice.IsPlaying());
  EXPECT_LE(Peak(Render(0.05)), Quiet());

  // Reuses the voice that has just run out, so this also covers playing again after a natural end.
  // 0.45 s is four and a half passes, and the 0.1 s measured afterwards runs across the next wrap.
  voice.SetLoop(true);
  voice.Play();
  Render(0.45);
  EXPECT_TRUE(voice.IsPlaying());
  EXPECT_GT(Rms(Render(0.1)), 0.1);
}

TEST_P(LoopbackTest, PlayRestartsFromTheStart) {
  // Sound for 0.1 s, then 0.2 s of silence: only a restart makes it heard again.
  auto samples = SineSamples(440, 0.1, kMixRate);
  // Zeros pad the tone to three times its length. After 0.15 s the voice is still playing but
  // inside the silent part, so the silence checked below is not the clip having ended.
  samples.resize(size_t(0.3 * kMixRate), 0);
  voice.SetClip(device.MakeClip("blip", samples, 1, kMixRate));
  voice.Play();
  Render(0.15);
  ASSERT_TRUE(voice.IsPlaying());
  ASSERT_LE(Peak(Render(0.02)), Quiet());
  voice.Play();
  EXPECT_GT(Peak(Render(0.05)), 0.1);
}

TEST_P(LoopbackTest, EmptyClipPlaysAsSilence) {
  LogCapture log;
  // A file that cannot be loaded still gives a clip handle, an empty one. SetClip and Play accept
  // it, and the voice does not count as playing afterwards.
  voice.SetClip(device.LoadClip("/nonexistent/missing.wav"));
  voice.Play();
  EXPECT_LE(Peak(Render(0.05)), Quiet());
  EXPECT_FALSE(voice.IsPlaying());
}

// The context holds the sources the game asks for; a burst past them is silent but keeps time,
// and a freed source serves the next voice.
TEST_P(LoopbackTest, BurstPastTheSourcesIsSilentKeepsTimeAndFreesUp) {
  const int limit = device.SourceLimit();
  ASSERT_EQ(limit, AudioDeviceDef::kMonoSources + AudioDeviceDef::kStereoSources);
  AudioClip low = device.MakeClip("a220", SineSamples(220, 0.5, kMixRate), 1, kMixRate);
  std::vector<Voice> voices;  // with the fixture's voice, every source is taken
  // Starts at 1 because the fixture's voice already holds one of the sources. The vector keeps the
  // handles so that one of these voices can be given back later.
  for (int i = 1; i < limit; ++i) voices.push_back(device.CreateVoice());
  // Starts after the sources are used up, so the counts below cover the burst and the voice
  // created after it.
  LogCapture log;
  std::vector<Voice> burst;
  for (int i = 0; i < 4; ++i) {
    burst.push_back(device.CreateVoice());
    burst.back().SetClip(low);
    burst.back().Play();
  }
  // Four voices fail to get a source but only one line is logged. The voices themselves still
  // exist, which is why both counts below go past the limit.
  EXPECT_EQ(log.Count("audio: the sound device has no free sources left"), 1);
  EXPECT_EQ(device.VoiceCount(), limit + 4);
  EXPECT_EQ(device.PeakVoiceCount(), limit + 4);
  for (const Voice& v : burst) EXPECT_TRUE(v.IsPlaying());
  voice.Play();  // a voice with a source is still heard; the burst is not
  // The fixture's voice plays 440 Hz and the burst 220 Hz, so the two levels tell which of them is
  // heard. 0.2 s holds 88 and 44 whole cycles, which keeps the two measurements apart.
  const auto mix = Render(0.2);
  EXPECT_GT(test::ToneLevel(mix, 440), 0.05);
  EXPECT_LT(test::ToneLevel(mix, 220), 0.01);
  device.Update(0.6);  // past the clip: the silent voices end on time
  for (const Voice& v : burst) EXPECT_FALSE(v.IsPlaying());

  voice.Stop();
  // Gives back one source. The next voice takes it and is heard at 220 Hz, and the message count
  // at the end stays at 1.
  device.DestroyVoice(voices.back());
  Voice next = device.CreateVoice();
  next.SetClip(low);
  next.Play();
  EXPECT_GT(test::ToneLevel(Render(0.2), 220), 0.05);
  EXPECT_EQ(log.Count("audio: the sound device has no free sources left"), 1);
}

TEST_P(LoopbackTest, WavFileAtAnotherRatePlaysAtItsOwnPitch) {
  const ScratchDir dir("audio");
  const std::string path = dir.string() + "/tone_22k.wav";
  // Half the mix rate, so a mixer that ignored the file's rate would play it twice as fast, at 660
  // Hz instead of 330.
  ASSERT_EQ(WriteWav(path, SineSamples(330, 0.3, 22050), 22050), "");
  AudioClip clip = device.LoadClip(path);
  ASSERT_FALSE(clip.IsEmpty());
  EXPECT_NEAR(clip.Duration(), 0.3, 1e-3);
  voice.SetClip(clip);
  voice.Play();
  EXPECT_NEAR(ZeroCrossingHz(Render(0.2), kMixRate), 330, 330 * 0.02);
}

// ---- devices without sound ------------------------------------------------------------------

// A clip with a known length for the null device; no file needed.
AudioClip HalfSecondClip(AudioDevice& device) {
  // Its content does not matter, since silent devices are checked by time alone: 11025 frames at
  // 22050 Hz are 0.5 s.
  return device.MakeClip("half", SineSamples(440, 0.5, 22050), 1, 22050);
}

TEST(NullAudio, PlayingEndsWhenTheClipHasPassed) {
  struct Case {
    const char* name;
    float pitch;
    bool loop;
    double at;  // seconds of Update after Play
    bool playing;
  };
  // The clip lasts 0.5 s divided by the pitch: 0.25 s at double speed, so it is over by 0.3 s, and
  // 1 s at half speed, so it still plays at 0.9 s. The looping case is past four full passes.
  const Case cases[] = {
      {"halfway", 1, false, 0.25, true},      {"past the end", 1, false, 0.55, false},
      {"double speed", 2, false, 0.3, false}, {"half speed", 0.5f, false, 0.9, true},
      {"looping", 1, true, 2.1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDevice device;
    ASSERT_TRUE(device.Open(AudioDeviceKind::Null));
    EXPECT_TRUE(device.IsSilent());
    Voice v = device.CreateVoice();
    v.SetClip(HalfSecondClip(device));
    v.SetPitch(c.pitch);
    v.SetLoop(c.loop);
    v.Play();
    // The small margin absorbs the rounding error of adding 0.05 repeatedly, which could otherwise
    // cause one update too many. For 0.25 s this makes five steps.
    for (double t = 0; t < c.at - 1e-9; t += 0.05) device.Update(0.05);
    EXPECT_EQ(v.IsPlaying(), c.playing);
  }
}

TEST(NullAudio, StopAndRestart) {
  // Open is not called here. Even so, the device hands out voices and follows their time, as the
  // null device does.
  AudioDevice device;
  Voice v = device.CreateVoice();
  v.SetClip(HalfSecondClip(device));
  v.Play();
  device.Update(0.4);
  v.Play();  // from the start again: another full half second
  // Had the second Play gone on from the old position, the voice would now stand at 0.8 s, past
  // the end of the 0.5 s clip.
  device.Update(0.4);
  EXPECT_TRUE(v.IsPlaying());
  v.Stop();
  EXPECT_FALSE(v.IsPlaying());
  v.SetClip(AudioClip());
  v.Play();
  EXPECT_FALSE(v.IsPlaying()) << "an empty clip has nothing to play";
}

TEST(NullAudio, SettingsAreKeptAndBounded) {
  AudioDevice device;
  Voice v = device.CreateVoice();
  // One input goes to both settings, with the expected result of each. Volume is held between 0
  // and 1, while pitch has a floor of 0.01 and lets 2.9 through. NaN ends at the lower bound of
  // each, so it does not reach the playback clock.
  struct Case {
    float set, volume, pitch;
  };
  for (Case c :
       {Case{0.25f, 0.25f, 0.25f}, Case{2.9f, 1, 2.9f}, Case{-1, 0, 0.01f}, Case{NAN, 0, 0.01f}}) {
    SCOPED_TRACE(c.set);
    v.SetVolume(c.set);
    v.SetPitch(c.set);
    EXPECT_FLOAT_EQ(v.Volume(), c.volume);
    EXPECT_FLOAT_EQ(v.Pitch(), c.pitch);
    device.SetGlobalVolume(c.set);
    EXPECT_FLOAT_EQ(device.GlobalVolume(), c.volume);
  }
  v.SetLoop(true);
  EXPECT_TRUE(v.Loop());
}

TEST(NullAudio, HandlesOutliveTheirVoiceAndDevice) {
  AudioDevice device;
  Voice a = device.CreateVoice();
  Voice copy = a;
  // Destroying a voice through one handle invalidates its copies too, so code that kept a copy can
  // find out with IsValid.
  device.DestroyVoice(a);
  EXPECT_FALSE(a.IsValid());
  EXPECT_FALSE(copy.IsValid());

  Voice b = device.CreateVoice();  // takes the freed slot
  b.SetClip(HalfSecondClip(device));
  copy.Stop();
  copy.SetVolume(0.1f);
  b.Play();
  // Repeated because the Stop above came before b was playing and could not have shown any effect
  // on it. The volume check below does the same for SetVolume.
  copy.Stop();
  EXPECT_TRUE(b.IsPlaying()) << "a stale handle reached the voice that reused its slot";
  EXPECT_FLOAT_EQ(b.Volume(), 1);
  EXPECT_EQ(device.VoiceCount(), 1);

  // Closing drops the voices that are left, and handles to them turn invalid. Later calls through
  // b do nothing, so owners may be torn down after the device.
  device.Close();
  EXPECT_FALSE(b.IsValid());
  b.Play();
  EXPECT_FALSE(b.IsPlaying());
  device.DestroyVoice(b);  // harmless
  EXPECT_EQ(device.VoiceCount(), 0);
}

TEST(NullAudio, DeviceThatCannotOpenGoesSilentWithOneLine) {
  LogCapture log;
  AudioDevice device;
  AudioDeviceDef def;
  def.kind = AudioDeviceKind::Default;
  // Naming a device that does not exist makes Open fail even on a machine with working sound.
  def.deviceName = "no such sound card";
  EXPECT_FALSE(device.Open(def));
  EXPECT_TRUE(device.IsSilent());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("no such sound card"), std::string::npos);

  // The game goes on as if it could hear: state is tracked as on the null device.
  Voice v = device.CreateVoice();
  v.SetClip(HalfSecondClip(device));
  v.Play();
  // Zero volume is not a stop: the voice goes on playing and ends when its clip has passed.
  device.SetGlobalVolume(0);
  EXPECT_TRUE(v.IsPlaying());
  device.Update(0.6);
  EXPECT_FALSE(v.IsPlaying());
  EXPECT_EQ(log.Lines().size(), 1u);
}

// ---- clips ----------------------------------------------------------------------------------

// A PCM WAV of any channel count and width: what other tools might hand us.
void WritePcmWav(const std::string& path, int channels, int bits, int rate,
                 const std::vector<double>& frames) {  // one value -1..1 per frame, all channels
  std::vector<uint8_t> data;
  for (double v : frames)
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 128, so 0.5 becomes 192 and -0.5 becomes
        // 65. The wider samples below are signed: -0.5 becomes -16384, stored as the bytes 00 C0.
        data.push_back(uint8_t(std::lround(128 + v * 127)));
      } else {
        const auto s = uint16_t(int16_t(std::lround(v * 32767)));
        data.push_back(uint8_t(s));
        data.push_back(uint8_t(s >> 8));
      }
    }
  // Writes the n lowest bytes of v, lowest first, as WAV requires, whatever the byte order of the
  // machine.
  auto le = [](std::ofstream& f, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.put(char(v >> (8 * i)));
  };
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk and
  // 8 for the data chunk's header make 36, plus the samples.
  le(f, uint32_t(36 + data.size()), 4);
  f.write("WAVEfmt ", 8);
  le(f, 16, 4);
  le(f, 1, 2);
  le(f, uint32_t(channels), 2);
  le(f, uint32_t(rate), 4);
  // Bytes per second, then bytes per frame. For 2 channels of 16 bits at 11025 Hz these are 44100
  // and 4.
  le(f, uint32_t(rate * channels * bits / 8), 4);
  le(f, uint32_t(channels * bits / 8), 2);
  le(f, uint32_t(bits), 2);
  f.write("data", 4);
  le(f, uint32_t(data.size()), 4);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

TEST(AudioClips, WavFilesBecomeSixteenBitMonoOrStereo) {
  struct Case {
    int channels, bits, expectChannels;
  };
  const std::vector<double> frames = {0.0, 0.5, -0.5, 0.25};
  const ScratchDir dir("audio");
  // One and two channels stay as they are and four are mixed down to two. 8-bit input comes out as
  // 16-bit samples, and the rate is kept.
  for (Case c : {Case{1, 16, 1}, Case{2, 16, 2}, Case{1, 8, 1}, Case{2, 8, 2}, Case{4, 16, 2}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    const std::string path = dir.string() + "/in.wav";
    WritePcmWav(path, c.channels, c.bits, 11025, frames);
    ClipSamples out;
    ASSERT_EQ(DecodeWavFile(path, &out), "");
    EXPECT_EQ(out.channels, c.expectChannels);
    EXPECT_EQ(out.sampleRate, 11025);
    ASSERT_EQ(out.Frames(), int(frames.size()));
    // Mixing four channels down may scale them; the shape must survive.
    const double scale = out.samples[1 * out.channels] / (0.5 * 32767);
    // The second frame went in as 0.5, so an unscaled result gives 1 here. Without this floor a
    // decoder returning zeros would pass: the scale would be 0 and the loop below would expect
    // zeros.
    EXPECT_GT(scale, 0.3);
    for (size_t i = 0; i < frames.size(); ++i)
      EXPECT_NEAR(out.samples[i * out.channels] / 32767.0, frames[i] * scale, 0.02) << i;
  }
}

TEST(AudioClips, MissingOrBadFileLogsItsPathOnceAndPlaysSilence) {
  const ScratchDir dir("audio");
  const std::string bad = dir.string() + "/not_a_sound.wav";
  std::ofstream(bad) << "this is text, not a sound";
  for (const std::string& path : {std::string("/nonexistent/boom.wav"), bad}) {
    SCOPED_TRACE(path);
    // A fresh device for each path, so that the first load really tries the file and logs its own
    // failure.
    AudioDevice device;
    LogCapture log;
    AudioClip clip = device.LoadClip(path);
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(clip.Duration(), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(path), std::string::npos);
    EXPECT_TRUE(device.LoadClip(path) == clip);
    EXPECT_EQ(log.Lines().size(), 1u) << "a failed path is remembered, not logged again";
  }
}

TEST(AudioClips, CachedByPath) {
  const ScratchDir dir("audio");
  const std::string path = dir.string() + "/cached.wav";
  ASSERT_EQ(WriteWav(path, SineSamples(440, 0.2, 22050), 22050), "");
  AudioDevice device;
  AudioClip a = device.LoadClip(path);
  EXPECT_FALSE(a.IsEmpty());
  EXPECT_EQ(a.Path(), path);
  EXPECT_EQ(a.Frames(), 4410);
  EXPECT_TRUE(device.LoadClip(path) == a);
}

// ---- the synthesiser ------------------------------------------------------------------------

SoundDef OneLayer(Waveform wave, float fromHz = 440, float toHz = 440,
                  Sweep sweep = Sweep::Linear) {
  // The shared starting point of the synthesiser tests: 0.5 s at 22050 Hz, which is 11025 samples,
  // with one layer at volume 0.8. Tests change single fields afterwards, and their sample ranges
  // depend on these values.
  SoundDef def;
  def.sampleRate = 22050;
  def.duration = 0.5f;
  SynthLayer layer;
  layer.wave = wave;
  layer.fromHz = fromHz;
  layer.toHz = toHz;
  layer.sweep = sweep;
  layer.volume = 0.8f;
  layer.envelope = {0.02f, 0.05f, 0.7f, 0.1f};
  def.layers.push_back(layer);
  return def;
}

TEST(Synth, SameDefinitionSameSamplesAndTheSeedMatters) {
  SoundDef def = OneLayer(Waveform::Noise, 22050, 22050);
  def.layers[0].lowPassHz = 2000;
  def.layers.push_back(OneLayer(Waveform::Square, 200, 100).layers[0]);
  const auto a = Render(def);
  EXPECT_EQ(a, Render(def));
  EXPECT_EQ(a.size(), 11025u);
  // Nothing but the seed changes, so the different samples must come from the noise it drives.
  def.seed = 2;
  EXPECT_NE(a, Render(def));
}

TEST(Synth, EveryWaveStartsAndEndsQuietAndIsLoudBetween) {
  for (Waveform w :
       {Waveform::Sine, Waveform::Square, Waveform::Triangle, Waveform::Saw, Waveform::Noise}) {
    SCOPED_TRACE(int(w));
    const auto s = Render(OneLayer(w, w == Waveform::Noise ? 22050 : 440));
    ASSERT_EQ(s.size(), 11025u);
    // The largest sample the layer's volume of 0.8 allows, about 26214. The limits below are
    // fractions of it.
    const double full = 32767 * 0.8;
    EXPECT_LT(std::abs(s.front()), 0.02 * full);
    EXPECT_LT(std::abs(s.back()), 0.02 * full);
    // At 22050 Hz, 40 samples are 1.8 ms, about four fifths of a 440 Hz cycle. That is enough to
    // contain the wave's peak, so a wave starting at full level would fail.
    EXPECT_LT(Peak(std::vector<int16_t>(s.begin(), s.begin() + 40)), 0.1 * full) << "attack";
    EXPECT_LT(Peak(std::vector<int16_t>(s.end() - 40, s.end())), 0.1 * full) << "release";
    EXPECT_GT(Peak(std::vector<int16_t>(s.begin() + 2000, s.begin() + 8000)), 0.5 * full);
  }
}

TEST(Synth, SweepsFollowTheirShape) {
  // 200 to 800 Hz: a linear sweep is at 500 Hz halfway, an exponential one at 400 Hz.
  struct Case {
    Sweep sweep;
    double start, middle, end;
  };
  for (Case c : {Case{Sweep::Linear, 200, 500, 800}, Case{Sweep::Exponential, 200, 400, 800}}) {
    SCOPED_TRACE(int(c.sweep));
    SoundDef def = OneLayer(Waveform::Sine, 200, 800, c.sweep);
    def.duration = 2;
    const auto s = Render(def);
    // Each window is a twentieth of the 2 s sound, 0.1 s. A linear sweep moves 30 Hz in that time,
    // so the first window averages about 215 Hz, inside the 10 % allowed. The middle window is
    // centred on its target, so it can be held to 3 %.
    const size_t n = s.size(), w = n / 20;
    EXPECT_NEAR(ZeroCrossingHz(s, 22050, 0, w), c.start, c.start * 0.1);
    EXPECT_NEAR(ZeroCrossingHz(s, 22050, n / 2 - w / 2, n / 2 + w / 2), c.middle, c.middle * 0.03);
    EXPECT_NEAR(ZeroCrossingHz(s, 22050, n - w, n), c.end, c.end * 0.1);
  }
}

TEST(Synth, LowPassTakesTheEdgeOffNoise) {
  SoundDef open = OneLayer(Waveform::Noise, 22050, 22050);
  // A copy with the same seed, so both render the same noise and the filter is the one difference.
  SoundDef muffled = open;
  muffled.layers[0].lowPassHz = 500;
  // White noise changes sign every other sample on average; filtered noise far less often.
  EXPECT_GT(ZeroCrossingHz(Render(open), 22050), 4500);
  // A sign change every other sample at 22050 Hz reads as about 5500 Hz, since two changes make a
  // cycle. This limit is less than half of that.
  EXPECT_LT(ZeroCrossingHz(Render(muffled), 22050), 2500);
}

TEST(Synth, NoteNames) {
  struct Case {
    const char* name;
    double hz;
  };
  // An octave doubles the frequency, so A-1 lies five octaves below A4: 440 / 32 = 13.75. A sharp
  // and the flat of the note above it are the same pitch. Names that do not parse, such as one
  // without an octave or with two digits, give 0.
  for (Case c : {Case{"A4", 440}, Case{"a4", 440}, Case{"C4", 261.626}, Case{"C#5", 554.365},
                 Case{"Db5", 554.365}, Case{"Bb3", 233.082}, Case{"A-1", 13.75}, Case{"H4", 0},
                 Case{"A", 0}, Case{"A45", 0}, Case{"", 0}, Case{"C#", 0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(NoteFrequency(c.name), c.hz, 0.01);
  }
}

TEST(SoundDefs, NotesBecomeOneLayerEachAndRestsTakeTime) {
  // The key starting with a dollar sign is accepted as a remark, although other unknown keys are
  // errors.
  const auto doc = nlohmann::json::parse(R"({
    "duration": 1, "sampleRate": 11025, "seed": 9,
    "layers": [
      {"wave": "triangle", "volume": 0.3, "envelope": {"attack": 0.01, "release": 0.02}},
      {"wave": "square", "notes": ["A4", "-", "A5*2"], "step": 0.1, "gate": 0.5, "start": 0.2,
       "$why": "a comment"}
    ]})");
  SoundDef def;
  ASSERT_EQ(ParseSoundDef(doc, "test.json", &def), "");
  EXPECT_EQ(def.sampleRate, 11025);
  EXPECT_EQ(def.seed, 9u);
  // One layer for the triangle and one for each of the two sounding notes; the rest adds none.
  ASSERT_EQ(def.layers.size(), 3u);
  EXPECT_EQ(def.layers[0].wave, Waveform::Triangle);
  EXPECT_FLOAT_EQ(def.layers[0].envelope.attack, 0.01f);
  // A key left out of the envelope keeps the default of the struct.
  EXPECT_FLOAT_EQ(def.layers[0].envelope.sustain, Envelope{}.sustain);
  struct Note {
    float start, length, hz;
  };
  // Notes begin at 0.2 s and move on by one 0.1 s step each. The first sounds for half its step,
  // 0.05 s. The rest takes the step at 0.3 s, so A5 starts at 0.4 s, and held for two steps at the
  // same gate it sounds for 0.1 s.
  const Note notes[] = {{0.2f, 0.05f, 440}, {0.4f, 0.1f, 880}};
  for (int i = 0; i < 2; ++i) {
    const SynthLayer& l = def.layers[size_t(i) + 1];
    EXPECT_EQ(l.wave, Waveform::Square);
    EXPECT_FLOAT_EQ(l.start, notes[i].start);
    EXPECT_FLOAT_EQ(l.length, notes[i].length);
    EXPECT_FLOAT_EQ(l.fromHz, notes[i].hz);
    EXPECT_FLOAT_EQ(l.toHz, notes[i].hz);
  }
}

TEST(SoundDefs, ErrorsNameTheFileAndThePath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Positions in the paths count from 0, so /layers/1/wave is the second layer. In the case
  // lasting 0.25 s, the third note starts at 0.2 s and would run past the end of the sound.
  const Case cases[] = {
      {R"([1])", "pop.json: /: expected an object, got a list"},
      {R"({"layers": [{}]})", "pop.json: /: a sound needs a duration"},
      {R"({"duration": 1, "volume": 1, "layers": [{}]})", "pop.json: /volume: unknown key"},
      {R"({"duration": 1, "layers": []})", "pop.json: /layers: a sound needs a list"},
      {R"({"duration": 1, "sampleRate": 100, "layers": [{}]})",
       "pop.json: /sampleRate: 100 is out of range"},
      {R"({"duration": 1, "layers": [{}, {"wave": "hum"}]})",
       "pop.json: /layers/1/wave: unknown value \"hum\""},
      {R"({"duration": 1, "layers": [{"envelope": {"sustain": 2}}]})",
       "pop.json: /layers/0/envelope/sustain: 2 is out of range"},
      {R"({"duration": 1, "layers": [{"envelope": {"hold": 1}}]})",
       "pop.json: /layers/0/envelope/hold: unknown key"},
      {R"({"duration": 1, "layers": [{"hz": "high"}]})",
       "pop.json: /layers/0/hz: expected a number, got text"},
      {R"({"duration": 1, "layers": [{"fromHz": 0}]})",
       "pop.json: /layers/0/sweep: an exponential sweep needs frequencies above 0"},
      {R"({"duration": 1, "layers": [{"start": 1}]})", "pop.json: /layers/0/start: starts at 1 s"},
      {R"({"duration": 1, "layers": [{"notes": ["C4", "E4", "Q4"], "step": 0.1}]})",
       "pop.json: /layers/0/notes/2: unknown note \"Q4\""},
      {R"({"duration": 1, "layers": [{"notes": ["C4*0"], "step": 0.1}]})",
       "pop.json: /layers/0/notes/0: bad hold count"},
      {R"({"duration": 1, "layers": [{"notes": ["C4"]}]})",
       "pop.json: /layers/0: a layer with notes needs a step"},
      {R"({"duration": 1, "layers": [{"notes": ["C4"], "step": 0.1, "hz": 3}]})",
       "pop.json: /layers/0/hz: a layer with notes takes no frequency"},
      {R"({"duration": 0.25, "layers": [{"notes": ["C4", "D4", "E4"], "step": 0.1}]})",
       "pop.json: /layers/0/notes/2: the note ends at"},
      {R"({"duration": 1, "layers": [{"step": 0.1}]})",
       "pop.json: /layers/0/step: only a layer with notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SoundDef def;
    // A marker value that none of the inputs contains, so any write to the output shows.
    def.duration = 123;
    const std::string error = ParseSoundDef(nlohmann::json::parse(c.json), "pop.json", &def);
    // Tests that the message begins with the expected text, so whatever follows it may change
    // freely.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(def.duration, 123) << "a failed parse must leave the output alone";
  }
}

TEST(SoundDefs, FileErrorsNameThePath) {
  SoundDef def;
  EXPECT_EQ(LoadSoundDef("/nonexistent/x.json", &def), "/nonexistent/x.json: cannot open file");
  const ScratchDir dir("audio");
  const std::string path = dir.string() + "/broken.json";
  // The temporary stream closes at the end of this statement, so the cut-off JSON is on disk
  // before it is loaded.
  std::ofstream(path) << "{\"duration\": ";
  EXPECT_EQ(LoadSoundDef(path, &def).rfind(path + ": not valid JSON", 0), 0u);
  EXPECT_EQ(WriteWav("/nonexistent/dir/x.wav", {}, 22050).rfind("/nonexistent/dir/x.wav: ", 0), 0u);
}

TEST(SoundDefs, WavRoundTrip) {
  const auto samples = Render(OneLayer(Waveform::Saw, 300, 600));
  const ScratchDir dir("audio");
  const std::string path = dir.string() + "/round.wav";
  ASSERT_EQ(WriteWav(path, samples, 22050), "");
  ClipSamples back;
  ASSERT_EQ(DecodeWavFile(path, &back), "");
  EXPECT_EQ(back.channels, 1);
  EXPECT_EQ(back.sampleRate, 22050);
  // Compared exactly, because 16-bit mono at an unchanged rate needs no conversion in either
  // direction.
  EXPECT_EQ(back.samples, samples);
}

// ---- the game's own sounds -------------------------------------------------------------------

const std::string kSoundsDir = std::string(INKFALL_TEST_DATA_DIR) + "/sounds";

TEST(ShippedSounds, EveryWavIsWhatItsJsonRenders) {
  std::set<std::string> jsons, wavs;
  for (const auto& e : fs::directory_iterator(kSoundsDir)) {
    if (e.path().extension() == ".json") jsons.insert(e.path().stem().string());
    if (e.path().extension() == ".wav") wavs.insert(e.path().stem().string());
  }
  // Comparing the two sets catches a missing file on either side, including a WAV left behind
  // after its JSON was removed.
  EXPECT_EQ(jsons, wavs) << "every sound needs both its JSON and its rendered WAV; run sound_synth";
  uintmax_t bytes = 0;
  for (const std::string& name : jsons) {
    SCOPED_TRACE(name);
    SoundDef def;
    ASSERT_EQ(LoadSoundDef(kSoundsDir + "/" + name + ".json", &def), "");
    const auto rendered = Render(def);
    ClipSamples shipped;
    ASSERT_EQ(DecodeWavFile(kSoundsDir + "/" + name + ".wav", &shipped), "");
    EXPECT_EQ(shipped.channels, 1);
    EXPECT_EQ(shipped.sampleRate, def.sampleRate);
    // Stops the test on a length mismatch, because the loop below reads both sample lists with one
    // index.
    ASSERT_EQ(shipped.samples.size(), rendered.size()) << "stale WAV: run sound_synth";
    int worst = 0;  // a step of slack for another machine's sine
    for (size_t i = 0; i < rendered.size(); ++i)
      worst = std::max(worst, std::abs(int(rendered[i]) - int(shipped.samples[i])));
    EXPECT_LE(worst, 1) << "stale WAV: run sound_synth";
    EXPECT_GT(Peak(rendered), 0.1 * 32767) << "a sound nobody can hear";
    bytes += fs::file_size(kSoundsDir + "/" + name + ".wav");
  }
  // Room for the three modes' sounds; music and buzzes are rendered at 11 kHz to keep it so.
  EXPECT_LT(bytes, 1024u * 1024) << "the sound set should stay small";
}

TEST(ShippedSounds, TheSoundManagerFindsEverySound) {
  const char* names[] = {
      "enemy_kill", "line_draw",    "enemy_laugh",    "wow",          "scared",       "emoji",
      "whoosh",     "enemy_idle_0", "enemy_idle_1",   "enemy_idle_2", "enemy_idle_3", "buzzer",
      "level_fail", "main_menu",    "good_character", "coin",         "rooster"};
  AudioDevice device;
  // Collects what the loads report. A clip that fails to load logs a line, so the empty log at the
  // end confirms that each name was found and decoded.
  LogCapture log;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    AudioClip clip = device.LoadClip(kSoundsDir + "/" + name + ".wav");
    EXPECT_FALSE(clip.IsEmpty());
    EXPECT_LT(clip.Duration(), 5.0f);
  }
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace ink
