#pragma once
// Our sound synthesiser: every sound of the game is a list of tone or noise layers rendered
// to 16-bit mono samples. Rendering is deterministic (noise comes from a seeded generator),
// so the WAV files shipped in data/sounds/ can be checked against the JSON they came from.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ink {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };
enum class Sweep { Exponential, Linear };

struct Envelope {
  float attack = 0.005f;  // seconds from 0 to full level
  float decay = 0.05f;    // seconds from full down to the sustain level
  float sustain = 0.8f;   // level 0..1 held until the release
  float release = 0.05f;  // seconds from there to 0 at the layer's end
};

struct SynthLayer {
  Waveform wave = Waveform::Sine;
  float start = 0;     // seconds into the sound
  float length = -1;   // seconds; below 0 lasts until the sound ends
  float fromHz = 440;  // frequency at the layer's start; for noise, how often it changes
  float toHz = 440;    // frequency at the layer's end
  Sweep sweep = Sweep::Exponential;
  Envelope envelope;
  float volume = 0.5f;     // 0..1 before the sound's gain
  float vibratoHz = 0;     // rate of the pitch wobble; 0 for none
  float vibratoDepth = 0;  // semitones either side
  float lowPassHz = 0;     // one-pole low-pass cutoff at the start; 0 for no filter
  float lowPassToHz = -1;  // cutoff at the end; below 0 keeps lowPassHz
  float duty = 0.5f;       // square waves: share of the period spent high, 0..1
};

struct SoundDef {
  int sampleRate = 22050;  // Hz
  float duration = 0.5f;   // seconds
  float gain = 1.0f;       // applied to the mix, which is then clipped to full scale
  uint32_t seed = 1;       // noise seed
  std::vector<SynthLayer> layers;
};

// round(duration × sampleRate) samples, mono.
std::vector<int16_t> Render(const SoundDef& def);

// The bytes of a mono 16-bit PCM WAV file.
std::vector<uint8_t> EncodeWav(std::span<const int16_t> samples, int sampleRate);
// Writes EncodeWav's bytes; returns "" or an error line naming the file.
std::string WriteWav(const std::string& path, std::span<const int16_t> samples, int sampleRate);

// Reads a sound from JSON:
//   {"sampleRate": 22050, "duration": 0.3, "gain": 1, "seed": 1, "layers": [layer...]}
// A layer has "wave" (sine, square, triangle, saw, noise), "start", "length", "hz" (or
// "fromHz" and "toHz"), "sweep" (exponential, linear), "envelope" {"attack", "decay",
// "sustain", "release"}, "volume", "vibratoHz", "vibratoDepth", "lowPassHz", "lowPassToHz",
// "duty". Instead of a frequency a layer may carry "notes" (["C5", "E5*2", "-"]: a note name,
// optionally held for several steps, or "-" for a rest), "step" (seconds a note) and "gate"
// (share of the step that sounds, 0..1); it becomes one layer per note. Keys starting with
// "$" are comments. Strict: an unknown key or a bad value is an error line naming the file
// and the JSON path; *out is only written on success.
std::string ParseSoundDef(const nlohmann::json& doc, std::string_view fileName, SoundDef* out);
// Reads and parses a file; errors name the path.
std::string LoadSoundDef(const std::string& path, SoundDef* out);

// Frequency in Hz of a note name such as "A4" (440), "C#5" or "Eb3"; 0 when it is not one.
double NoteFrequency(std::string_view name);

}  // namespace ink
