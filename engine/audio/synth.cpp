/*
 * Turns a JSON description of a sound into 16-bit mono samples and WAV bytes. LoadSoundDef parses
 * the file and ParseSoundDef checks it through a Reader, whose failures travel as ParseError until
 * they become the returned error line; a layer with notes is expanded into plain layers there.
 * Render then sums the layers into one buffer of doubles, scales and clips it, and EncodeWav puts
 * a header in front. No mutable state is shared between calls: noise state, phase and filter live
 * inside one RenderLayer call, so equal definitions start from equal seeds.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "engine/core/format.h"

namespace ink {

namespace {

using nlohmann::json;

constexpr double kTwoPi = 6.283185307179586476925;

// Small and fully specified, so the same seed gives the same noise on every machine.
struct NoiseSource {
  uint32_t state;
  // This shift-and-xor generator can never leave state 0, so seed 0 is replaced by a fixed
  // non-zero value.
  explicit NoiseSource(uint32_t seed) : state(seed ? seed : 0x6d2b79f5u) {}
  double Next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit range onto -1..1: 0 gives -1 and 4294967295 gives 2 - 1 = 1.
    return double(state) / 2147483647.5 - 1.0;
  }
};

// Value at fraction u of a sweep. From 200 to 800 at u = 0.5 the exponential form gives 400, equal
// ratios in equal times, and the linear one 500. An end at or below 0 has no usable ratio, so it
// falls back to linear.
double Sweep01(double from, double to, double u, Sweep sweep) {
  if (sweep == Sweep::Exponential && from > 0 && to > 0) return from * std::pow(to / from, u);
  return from + (to - from) * u;
}

// Level of the envelope at time t (seconds) of a layer lasting `length` seconds.
struct EnvelopeShape {
  double attack, decay, sustain, release, length, releaseFrom;

  EnvelopeShape(const Envelope& e, double len) : length(len) {
    attack = std::max(0.0, double(e.attack));
    decay = std::max(0.0, double(e.decay));
    sustain = std::clamp(double(e.sustain), 0.0, 1.0);
    release = std::max(0.0, double(e.release));
    // A note shorter than its attack and release keeps their proportions.
    if (attack + release > length && attack + release > 0) {
      // With attack 0.3, release 0.1 and length 0.2, k is 0.5, giving 0.15 and 0.05, which fill
      // the note exactly.
      const double k = length / (attack + release);
      attack *= k;
      release *= k;
    }
    // Must come last, since Held reads the scaled attack and the other fields. The release may
    // begin in mid-decay, and fading from the level reached there avoids a jump.
    releaseFrom = Held(length - release);
  }
  // Level before any release. For t from 0 up, a zero attack or decay fails its own test, so
  // neither division sees a zero divisor.
  double Held(double t) const {
    if (t < attack) return t / attack;
    if (t < attack + decay) return 1.0 - (1.0 - sustain) * (t - attack) / decay;
    return sustain;
  }
  // The release is tested first, so it cuts short a decay still running; with release 0 the level
  // holds up to the end.
  double At(double t) const {
    if (t >= length - release) return release > 0 ? releaseFrom * (length - t) / release : 0.0;
    return Held(t);
  }
};

// Adds one layer to mix without clearing it, so layers pile up in the same buffer, whose size sets
// the sound's length.
void RenderLayer(const SynthLayer& layer, int rate, uint32_t seed, std::vector<double>& mix) {
  const long total = long(mix.size());
  const long first = std::lround(double(layer.start) * rate);
  long count = layer.length < 0 ? total - first : std::lround(double(layer.length) * rate);
  // A layer running past the end is cut here, which keeps the writes to mix within bounds.
  count = std::min(count, total - first);
  if (first < 0 || count <= 0) return;

  // Taken from the clipped sample count, not layer.length, so the envelope's release still
  // finishes inside the sound when the layer was cut.
  const double length = double(count) / rate;
  const EnvelopeShape env(layer.envelope, length);
  const double cutTo = layer.lowPassToHz < 0 ? layer.lowPassHz : layer.lowPassToHz;
  NoiseSource noise(seed);
  double held = noise.Next();
  double phase = 0;  // 0..1 through the current period
  double filtered = 0;

  for (long n = 0; n < count; ++n) {
    const double t = double(n) / rate;
    // Reaches exactly 1 on the last sample; a one-sample layer stays at 0 instead of dividing by
    // zero.
    const double u = count > 1 ? double(n) / double(count - 1) : 0.0;
    double hz = Sweep01(layer.fromHz, layer.toHz, u, layer.sweep);
    // The depth is in semitones, so a depth of 12 swings the frequency between half and double.
    if (layer.vibratoHz > 0 && layer.vibratoDepth != 0)
      hz *= std::exp2(layer.vibratoDepth / 12.0 * std::sin(kTwoPi * layer.vibratoHz * t));

    double x = 0;
    switch (layer.wave) {
      case Waveform::Sine:
        x = std::sin(kTwoPi * phase);
        break;
      case Waveform::Square:
        x = phase < layer.duty ? 1.0 : -1.0;
        break;
      case Waveform::Triangle:
        // Runs from -1 at phase 0 up to 1 at 0.5 and back down.
        x = 1.0 - 4.0 * std::abs(phase - 0.5);
        break;
      case Waveform::Saw:
        x = 2.0 * phase - 1.0;
        break;
      case Waveform::Noise:
        x = held;
        break;
    }
    // Phase is accumulated rather than computed as hz * t, so the wave stays continuous while
    // sweep and vibrato change the frequency.
    phase += hz / rate;
    if (phase >= 1.0) {  // at or above the sample rate noise is new every sample
      // Drops every whole period at once: 48000 Hz at a rate of 22050 advances about 2.18 periods
      // a sample. Noise still draws just one new value.
      phase -= std::floor(phase);
      if (layer.wave == Waveform::Noise) held = noise.Next();
    }

    if (layer.lowPassHz > 0) {
      const double cut = Sweep01(layer.lowPassHz, cutTo, u, Sweep::Exponential);
      // The factor is the share of the gap to the input closed in one sample: a 1000 Hz cutoff at
      // rate 22050 gives about 0.25. A higher cutoff follows the input faster.
      filtered += (1.0 - std::exp(-kTwoPi * cut / rate)) * (x - filtered);
      x = filtered;
    }
    // The envelope comes after the filter, so the filter cannot smear the fade. Sums may pass 1
    // here; Render clips them once all layers are in.
    mix[size_t(first + n)] += x * env.At(t) * layer.volume;
  }
}

// Appends the low bytes of v, lowest first: 0x1234 in 2 bytes becomes 0x34, 0x12.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// ---- JSON reading -------------------------------------------------------------------------

struct ParseError {
  // Thrown by Reader::Fail and caught in ParseSoundDef, which returns the text as its error line.
  std::string text;
};

std::string TypeText(const json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "text";
  if (j.is_array()) return "a list";
  return "an object";
}

// Checked access to JSON members. The reading methods return false and leave v alone when the key
// is absent, so defaults set beforehand survive; a present but bad value ends the whole parse
// through Fail.
class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw ParseError{file_ + ": " + (path.empty() ? "/" : path) + ": " + what};
  }

  // Call this before reading members of obj: it also establishes that obj is an object, and it
  // catches misspelt keys that would otherwise silently leave a default in place.
  void Keys(const json& obj, const std::string& path, const std::set<std::string>& allowed) {
    if (!obj.is_object()) Fail(path, "expected an object, got " + TypeText(obj));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& k = it.key();
      if (!k.empty() && k[0] == '$') continue;
      if (!allowed.count(k)) Fail(path + "/" + k, "unknown key \"" + k + "\"");
    }
  }

  // Reads obj[key] into v when present; lo..hi bound it, lo itself excluded with openLow.
  bool Number(const json& obj, const char* key, const std::string& path, float& v, double lo,
              double hi, bool openLow = false) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    const std::string p = path + "/" + key;
    if (!it->is_number()) Fail(p, "expected a number, got " + TypeText(*it));
    const double x = it->get<double>();
    // The range is tested on the double, before narrowing to float.
    if (x < lo || x > hi || (openLow && x == lo))
      Fail(p, Format("{} is out of range ({} {} to {})", x, openLow ? "above" : "from", lo, hi));
    v = float(x);
    return true;
  }

  bool Integer(const json& obj, const char* key, const std::string& path, int64_t& v, int64_t lo,
               int64_t hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    const std::string p = path + "/" + key;
    // A number written with a fraction or exponent is refused even when its value is whole, such
    // as 22050.0.
    if (!it->is_number_integer()) Fail(p, "expected a whole number, got " + TypeText(*it));
    const int64_t x = it->get<int64_t>();
    if (x < lo || x > hi) Fail(p, Format("{} is out of range (from {} to {})", x, lo, hi));
    v = x;
    return true;
  }

  template <class E>
  bool Choice(const json& obj, const char* key, const std::string& path, E& v,
              std::initializer_list<std::pair<const char*, E>> choices) {
    auto it = obj.find(key);
    if (it == obj.end()) return false;
    const std::string p = path + "/" + key;
    if (!it->is_string()) Fail(p, "expected text, got " + TypeText(*it));
    std::string names;
    for (auto& [name, value] : choices) {
      if (*it == name) {
        v = value;
        return true;
      }
      // Collects the names passed over, so that after a full miss the error can list every
      // accepted value.
      names += names.empty() ? name : std::string(", ") + name;
    }
    Fail(p, "unknown value \"" + it->get<std::string>() + "\" (one of " + names + ")");
  }

 private:
  std::string file_;
};

constexpr double kMaxHz = 48000;  // noise at the sample rate is plain white noise
constexpr double kMaxSeconds = 30;

const std::set<std::string> kSoundKeys = {"sampleRate", "duration", "gain", "seed", "layers"};
// A key read in ReadLayer must also be listed here, or Keys rejects it before it is read.
const std::set<std::string> kLayerKeys = {
    "wave",        "start",    "length", "hz",        "fromHz",       "toHz",
    "sweep",       "envelope", "volume", "vibratoHz", "vibratoDepth", "lowPassHz",
    "lowPassToHz", "duty",     "notes",  "step",      "gate"};
const std::set<std::string> kEnvelopeKeys = {"attack", "decay", "sustain", "release"};

// One layer entry of the file; with notes it adds one layer per note.
void ReadLayer(Reader& r, const json& j, const std::string& path, const SoundDef& def,
               std::vector<SynthLayer>& out) {
  r.Keys(j, path, kLayerKeys);
  SynthLayer layer;
  r.Choice(j, "wave", path, layer.wave,
           {{"sine", Waveform::Sine},
            {"square", Waveform::Square},
            {"triangle", Waveform::Triangle},
            {"saw", Waveform::Saw},
            {"noise", Waveform::Noise}});
  r.Number(j, "start", path, layer.start, 0, kMaxSeconds);
  // Relies on def.duration being read already, so ParseSoundDef must handle the duration before
  // the layers.
  if (layer.start >= def.duration)
    r.Fail(path + "/start",
           Format("starts at {} s, after the sound ends at {} s", layer.start, def.duration));
  // A given length must be above 0; leaving it out keeps the negative default, which RenderLayer
  // takes as lasting to the end.
  r.Number(j, "length", path, layer.length, 0, kMaxSeconds, true);
  const bool hasNotes = j.contains("notes");
  for (const char* k : {"hz", "fromHz", "toHz"})
    if (hasNotes && j.contains(k)) r.Fail(path + "/" + k, "a layer with notes takes no frequency");
  // Sets both ends, and fromHz or toHz may then replace one: hz 440 with toHz 880 sweeps from 440
  // to 880.
  if (r.Number(j, "hz", path, layer.fromHz, 0, kMaxHz)) layer.toHz = layer.fromHz;
  r.Number(j, "fromHz", path, layer.fromHz, 0, kMaxHz);
  r.Number(j, "toHz", path, layer.toHz, 0, kMaxHz);
  r.Choice(j, "sweep", path, layer.sweep,
           {{"exponential", Sweep::Exponential}, {"linear", Sweep::Linear}});
  // Exponential is the default sweep, so a frequency of 0 needs "linear" spelled out. Notes are
  // exempt because they bring their own frequencies.
  if (layer.sweep == Sweep::Exponential && !hasNotes && (layer.fromHz <= 0 || layer.toHz <= 0))
    r.Fail(path + "/sweep", "an exponential sweep needs frequencies above 0");
  if (auto e = j.find("envelope"); e != j.end()) {
    const std::string p = path + "/envelope";
    r.Keys(*e, p, kEnvelopeKeys);
    r.Number(*e, "attack", p, layer.envelope.attack, 0, kMaxSeconds);
    r.Number(*e, "decay", p, layer.envelope.decay, 0, kMaxSeconds);
    r.Number(*e, "sustain", p, layer.envelope.sustain, 0, 1);
    r.Number(*e, "release", p, layer.envelope.release, 0, kMaxSeconds);
  }
  r.Number(j, "volume", path, layer.volume, 0, 1);
  r.Number(j, "vibratoHz", path, layer.vibratoHz, 0, 100);
  r.Number(j, "vibratoDepth", path, layer.vibratoDepth, 0, 12);
  r.Number(j, "lowPassHz", path, layer.lowPassHz, 0, kMaxHz);
  // 0 is refused, and the negative default means the cutoff stays at lowPassHz.
  r.Number(j, "lowPassToHz", path, layer.lowPassToHz, 0, kMaxHz, true);
  if (j.contains("lowPassToHz") && layer.lowPassHz <= 0)
    r.Fail(path + "/lowPassToHz", "needs lowPassHz above 0");
  r.Number(j, "duty", path, layer.duty, 0, 1, true);

  if (!hasNotes) {
    for (const char* k : {"step", "gate"})
      if (j.contains(k)) r.Fail(path + "/" + k, "only a layer with notes takes this");
    out.push_back(layer);
    return;
  }

  const json& notes = j["notes"];
  const std::string np = path + "/notes";
  if (!notes.is_array() || notes.empty())
    r.Fail(np, "expected a list of note names, got " + TypeText(notes));
  if (j.contains("length")) r.Fail(path + "/length", "a layer with notes takes step instead");
  float step = 0, gate = 1;
  if (!r.Number(j, "step", path, step, 0, kMaxSeconds, true))
    r.Fail(path, "a layer with notes needs a step (seconds a note)");
  r.Number(j, "gate", path, gate, 0, 1, true);

  // Kept in double so that rounding does not build up over a long run of notes.
  double at = layer.start;
  for (size_t i = 0; i < notes.size(); ++i) {
    const std::string p = np + "/" + std::to_string(i);
    if (!notes[i].is_string()) r.Fail(p, "expected a note name, got " + TypeText(notes[i]));
    const std::string text = notes[i].get<std::string>();
    std::string_view name = text;
    int steps = 1;
    if (auto star = name.find('*'); star != std::string_view::npos) {
      const std::string count(name.substr(star + 1));
      // At most two characters, all digits, means std::stoi can neither throw nor overflow; the
      // last test refuses 0 and 00.
      if (count.empty() || count.size() > 2 ||
          !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoi(count) < 1)
        r.Fail(p, "bad hold count in \"" + text + "\" (a note name, then * and 1 to 99)");
      steps = std::stoi(count);
      name = name.substr(0, star);
    }
    // A rest adds no layer but still moves the time on, and may be held too: "-*2" is two steps of
    // silence.
    if (name != "-") {
      const double hz = NoteFrequency(name);
      if (hz <= 0) r.Fail(p, "unknown note \"" + text + "\" (like C4, F#5, Bb3, or - for a rest)");
      // The copy carries wave, envelope, volume and filter, so the envelope and any cutoff sweep
      // start afresh on each note.
      SynthLayer note = layer;
      note.start = float(at);
      // The gate shortens the sound, not the spacing: step 0.1, "E5*2" and gate 0.5 sound for 0.1
      // s, while the next note starts 0.2 s later.
      note.length = float(step * steps * gate);
      note.fromHz = note.toHz = float(hz);
      // The small slack lets a last note end exactly with the sound despite float rounding. Rests
      // are not checked, so trailing ones may run past the end.
      if (at + note.length > def.duration + 1e-6)
        r.Fail(p, Format("the note ends at {} s, after the sound ends at {} s", at + note.length,
                         def.duration));
      out.push_back(note);
    }
    at += double(step) * steps;
  }
}

}  // namespace

// Mixes all layers in double precision and converts once at the end. A rate or duration that
// yields no samples gives an empty vector.
std::vector<int16_t> Render(const SoundDef& def) {
  const long total = def.sampleRate > 0 ? std::lround(double(def.duration) * def.sampleRate) : 0;
  if (total <= 0) return {};
  std::vector<double> mix(size_t(total), 0.0);
  // The layer index goes into the seed, so two noise layers differ. Reordering layers therefore
  // changes their noise, and the product wraps modulo 2^32 by design of unsigned arithmetic.
  for (size_t i = 0; i < def.layers.size(); ++i)
    RenderLayer(def.layers[i], def.sampleRate, def.seed * 2654435761u + uint32_t(i) + 1, mix);
  std::vector<int16_t> out(mix.size());
  // Clamping comes before the cast, as a larger value would not fit int16_t. A mix of 0.8 with
  // gain 1.5 is 1.2, clipped to 1 and stored as 32767; the lowest value is -32767.
  for (size_t i = 0; i < mix.size(); ++i)
    out[i] = int16_t(std::lround(std::clamp(mix[i] * def.gain, -1.0, 1.0) * 32767.0));
  return out;
}

std::vector<uint8_t> EncodeWav(std::span<const int16_t> samples, int sampleRate) {
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 100 samples make 200 data bytes, 236 here and
  // a file of 244.
  PutLe(out, 36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(out, 16, 4);  // format chunk size
  PutLe(out, 1, 2);   // PCM
  PutLe(out, 1, 2);   // mono
  PutLe(out, uint32_t(sampleRate), 4);
  PutLe(out, uint32_t(sampleRate) * 2, 4);  // bytes a second
  PutLe(out, 2, 2);                         // bytes a frame
  PutLe(out, 16, 2);                        // bits a sample
  tag("data");
  PutLe(out, dataBytes, 4);
  for (int16_t s : samples) PutLe(out, uint16_t(s), 2);
  return out;
}

std::string WriteWav(const std::string& path, std::span<const int16_t> samples, int sampleRate) {
  const std::vector<uint8_t> bytes = EncodeWav(samples, sampleRate);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return path + ": cannot open for writing";
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // Closing flushes the buffered bytes, so the test after it also sees a write that failed late,
  // such as on a full disk.
  f.close();
  if (!f) return path + ": write failed";
  return "";
}

// Parses a letter, an optional # or b, an optional minus and one octave digit; the longest form is
// like "C#-1".
double NoteFrequency(std::string_view name) {
  static constexpr int kOffsets[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name.size() > 4) return 0;
  // Clears the bit that separates lower from upper case, so "a4" reads as "A4".
  const char letter = char(name[0] & ~0x20);
  if (letter < 'A' || letter > 'G') return 0;
  int semitone = kOffsets[letter - 'A'];
  size_t i = 1;
  if (name[i] == '#')
    semitone += 1, ++i;
  else if (name[i] == 'b')
    semitone -= 1, ++i;
  bool negative = false;
  if (i < name.size() && name[i] == '-') negative = true, ++i;
  // Exactly one digit must be left, which rejects both "C#" with no octave and "C10".
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return 0;
  const int octave = negative ? -(name[i] - '0') : name[i] - '0';
  // Counts semitones with A4 at (4 + 1) * 12 + 9 = 69, hence 440 Hz. An accidental may cross the
  // octave: Cb4 gives 59, the same as B3.
  const int midi = (octave + 1) * 12 + semitone;
  return 440.0 * std::exp2((midi - 69) / 12.0);
}

std::string ParseSoundDef(const json& doc, std::string_view fileName, SoundDef* out) {
  Reader r(fileName);
  try {
    // Built in a local and moved to *out only after the last layer passes, so a failure halfway
    // leaves the caller's value untouched.
    SoundDef def;
    r.Keys(doc, "", kSoundKeys);
    // Integer works on int64_t, so the defaults pass through these copies and come back unchanged
    // when a key is absent.
    int64_t rate = def.sampleRate, seed = def.seed;
    r.Integer(doc, "sampleRate", "", rate, 8000, 96000);
    def.sampleRate = int(rate);
    if (!r.Number(doc, "duration", "", def.duration, 0, kMaxSeconds, true))
      r.Fail("", "a sound needs a duration (seconds)");
    r.Number(doc, "gain", "", def.gain, 0, 16);
    r.Integer(doc, "seed", "", seed, 0, UINT32_MAX);
    def.seed = uint32_t(seed);
    auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array() || layers->empty())
      r.Fail("/layers", "a sound needs a list of at least one layer");
    for (size_t i = 0; i < layers->size(); ++i)
      ReadLayer(r, (*layers)[i], "/layers/" + std::to_string(i), def, def.layers);
    *out = std::move(def);
    return "";
  } catch (const ParseError& e) {
    return e.text;
  }
}

std::string LoadSoundDef(const std::string& path, SoundDef* out) {
  std::ifstream f(path);
  if (!f) return path + ": cannot open file";
  json doc;
  try {
    doc = json::parse(f);
  } catch (const json::exception& e) {  // a parse error, or a number too large to hold
    // Only parsing is guarded here; errors in the sound's content come back from ParseSoundDef
    // with the JSON path.
    return path + ": not valid JSON: " + e.what();
  }
  return ParseSoundDef(doc, path, out);
}

}  // namespace ink
