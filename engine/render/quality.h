#pragma once
// Graphics quality: the presets (data/quality/presets.json, or built-in Low, Medium, High) and
// the level the game has set. The renderers and effects read the current preset each time they
// start something; the device utilities pick the level.
//
// Game thread only.
#include <string>
#include <vector>

namespace ink {

// Graphics quality presets, indexed 0 (low) to 2 (high) by the quality setting. They are data
// (data/quality/presets.json); the renderers and effects read the current one.
struct QualityPreset {
  std::string name = "High";
  float particleCountScale = 1;  // multiplies the particles an effect emits, 0..1
  int maxParticles = 2000;       // live particles across the scene; none start beyond it
  float dotDensity = 1;          // share of a stroke's dots that are drawn, 0..1
  bool effects = true;           // secondary effects (smoke, sparks, confetti)
};

class QualitySettings {
 public:
  static constexpr const char* kPresetsFile = "quality/presets.json";  // under the data folder

  // Reads {"presets": [{"name", "particleCountScale", "maxParticles", "dotDensity",
  // "effects"}...]}; "" or one line naming the file and what is wrong, in which case the
  // presets stay as they were.
  static std::string LoadPresets(const std::string& path);
  static void SetPresets(std::vector<QualityPreset> presets);
  static const std::vector<QualityPreset>& Presets();
  // Out-of-range levels are clamped to the list (and logged): the game goes on. While a level
  // is forced the call changes nothing.
  static void SetQualityLevel(int level);
  static int GetQualityLevel();  // -1 before any level was set
  // Holds a level whatever the device would pick (--quality, for screenshots and benchmarks);
  // -1 lets go, leaving the level as it is.
  static void ForceLevel(int level);
  static int ForcedLevel();  // -1 when none is forced
  // The preset of the level set; the last (highest) one before any level was set.
  static const QualityPreset& Current();
  static void Reset();  // built-in presets, no level, none forced: for tests
};

}  // namespace ink
