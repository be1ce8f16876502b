/*
 * Keeps one process-wide list of quality presets and the chosen level, and answers which preset
 * applies now. LoadPresets checks a JSON file entry by entry into a fresh list and hands it to
 * SetPresets only when every entry has passed. The level is an index into that list, with -1 for
 * not yet set, and Current turns it into a preset. While a level is forced, SetQualityLevel leaves
 * it alone.
 */
#include "engine/render/quality.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace ink {
namespace {

std::vector<QualityPreset> BuiltInPresets() {
  return {
      {"Low", 0.4f, 600, 0.5f, false},
      {"Medium", 0.7f, 1200, 0.75f, true},
      {"High", 1.0f, 2000, 1.0f, true},
  };
}

struct QualityState {
  std::vector<QualityPreset> presets = BuiltInPresets();
  int level = -1;
  bool forced = false;
};

// Needs a list that is not empty, which SetPresets guarantees. With three presets, 7 becomes 2 and
// -4 becomes 0; -1 also becomes 0, so SetQualityLevel cannot return to the unset state.
int ClampedLevel(const QualityState& q, int level) {
  int last = int(q.presets.size()) - 1;
  if (level >= 0 && level <= last) return level;
  int clamped = std::clamp(level, 0, last);
  Log(Format("Quality: no preset {0}; using {1} ({2})", level, clamped,
             q.presets[size_t(clamped)].name));
  return clamped;
}

QualityState& Quality() {
  static QualityState q;
  return q;
}

}  // namespace

std::string QualitySettings::LoadPresets(const std::string& path) {
  std::ifstream in(path);
  if (!in) return path + ": cannot open file";
  // With exceptions turned off by the last argument, bad syntax comes back as a discarded value.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) return path + ": not valid JSON";
  auto fail = [&](const std::string& where, const std::string& what) {
    return path + ": " + where + ": " + what;
  };
  if (!doc.is_object() || !doc.contains("presets") || !doc["presets"].is_array())
    return fail("/presets", "expected a list of presets");
  const nlohmann::json& list = doc["presets"];
  if (list.empty()) return fail("/presets", "needs at least one preset");
  std::vector<QualityPreset> presets;
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& p = list[i];
    std::string at = "/presets/" + std::to_string(i);
    if (!p.is_object()) return fail(at, "expected an object");
    // Keys an entry leaves out keep the struct's defaults: {"name": "Tiny"} alone gets 2000
    // particles and effects on.
    QualityPreset q;
    for (auto it = p.begin(); it != p.end(); ++it) {
      const std::string& key = it.key();
      const nlohmann::json& v = it.value();
      std::string where = at + "/" + key;
      if (!key.empty() && key[0] == '$') continue;  // a comment
      if (key == "name") {
        if (!v.is_string()) return fail(where, "expected text");
        q.name = v.get<std::string>();
      } else if (key == "particleCountScale" || key == "dotDensity") {
        if (!v.is_number()) return fail(where, "expected a number");
        const double f = v.get<double>();  // as a double: a float cannot hold every number
        // Checked before narrowing: 1.00000001 would round to 1.0f and slip through as a float.
        if (!(f >= 0 && f <= 1)) return fail(where, "expected a share from 0 to 1");
        (key == "dotDensity" ? q.dotDensity : q.particleCountScale) = float(f);
      } else if (key == "maxParticles") {
        // 600.0 is refused, since it parses as a float. An unsigned value beyond int64_t turns
        // negative in get and fails the first bound.
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 1000000)
          return fail(where, "expected a whole number from 0 to 1000000");
        q.maxParticles = v.get<int>();
      } else if (key == "effects") {
        if (!v.is_boolean()) return fail(where, "expected true or false");
        q.effects = v.get<bool>();
      } else {
        return fail(where, "unknown setting");
      }
    }
    presets.push_back(std::move(q));
  }
  SetPresets(std::move(presets));
  return {};
}

void QualitySettings::SetPresets(std::vector<QualityPreset> presets) {
  // An empty list falls back to the built-in one, so ClampedLevel and Current can always index a
  // preset.
  if (presets.empty()) presets = BuiltInPresets();
  QualityState& q = Quality();
  q.presets = std::move(presets);
  // The level carries over by index, not by name: level 2 with a new list of two becomes 1, and an
  // unset -1 stays -1.
  if (q.level >= int(q.presets.size())) q.level = int(q.presets.size()) - 1;
}

const std::vector<QualityPreset>& QualitySettings::Presets() {
  return Quality().presets;
}

void QualitySettings::SetQualityLevel(int level) {
  QualityState& q = Quality();
  if (q.forced) {
    Log(Format("Quality: level {0} is forced; {1} is not applied", q.level, level));
    return;
  }
  q.level = ClampedLevel(q, level);
}

void QualitySettings::ForceLevel(int level) {
  QualityState& q = Quality();
  q.forced = level >= 0;
  // The level held before is not remembered, so after letting go the forced one stays until
  // SetQualityLevel is called.
  if (q.forced) q.level = ClampedLevel(q, level);
}

int QualitySettings::ForcedLevel() {
  const QualityState& q = Quality();
  return q.forced ? q.level : -1;
}

int QualitySettings::GetQualityLevel() {
  return Quality().level;
}

// The reference points into the list, so it ends when SetPresets or Reset replaces the presets.
const QualityPreset& QualitySettings::Current() {
  QualityState& q = Quality();
  return q.presets[size_t(q.level < 0 ? int(q.presets.size()) - 1 : q.level)];
}

void QualitySettings::Reset() {
  QualityState& q = Quality();
  q.presets = BuiltInPresets();
  q.level = -1;
  q.forced = false;
}

}  // namespace ink
