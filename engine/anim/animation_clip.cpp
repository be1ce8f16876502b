/*
 * Turns a clip's JSON into tracks of keys and works out a track's value at a given time.
 * ParseAnimationClip checks the top-level fields and passes each track to ReadTrack, which reads
 * its keys through ReadValue; a broken rule throws out of all of them and comes back as text. For
 * playback, ClipTime turns elapsed time into clip time, and SampleTrack blends the keys around
 * that time. The sampling relies on what the parser enforces: at least one key in a track, with
 * times in order.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/anim_json.h"
#include "engine/core/format.h"

namespace ink {
namespace {

using anim_json::Reader;
using nlohmann::json;

// The order must match ClipProperty: ReadTrack casts an index in this table to the enum, and
// ClipPropertyName indexes the table with the enum.
constexpr std::array<std::string_view, 6> kPropertyNames = {"position", "rotation", "scale",
                                                            "color",    "alpha",    "active"};
// Catches a missing or extra name as long as Active stays the last enumerator; it does not notice
// two names swapped.
static_assert(kPropertyNames.size() == size_t(ClipProperty::Active) + 1);

float Channel(const Reader& r, const json& j, const std::string& path) {
  float v = r.Number(j, path);
  if (v < 0 || v > 1) r.Fail(path, "expected a number from 0 to 1");
  return v;
}

// Reads one key's value into key.value; returns how many vector components it had (0 when the
// value was a plain number, a bool or a colour text).
int ReadValue(const Reader& r, const json& j, const std::string& p, ClipProperty prop,
              ClipKey& key) {
  float* v = key.value;
  switch (prop) {
    case ClipProperty::Position:
      if (!j.is_array() || (j.size() != 2 && j.size() != 3))
        r.Fail(p, "expected [x, y] or [x, y, z]");
      // With [x, y], v[2] keeps its initial 0. The returned 2 is how ReadTrack learns that z was
      // not given.
      for (size_t i = 0; i < j.size(); ++i) v[i] = r.Number(j[i], p + "/" + std::to_string(i));
      return int(j.size());
    case ClipProperty::Rotation:
      v[0] = r.Number(j, p);
      return 0;
    case ClipProperty::Scale:
      if (j.is_number()) {
        v[0] = v[1] = v[2] = r.Number(j, p);
        return 0;
      }
      if (!j.is_array() || (j.size() != 2 && j.size() != 3))
        r.Fail(p, "expected a number, [x, y] or [x, y, z]");
      // [x, y] leaves z at a scale of 1. Since z then has a definite value, the result is 0 for
      // every form, and a track may mix numbers, pairs and triples.
      v[2] = 1;
      for (size_t i = 0; i < j.size(); ++i) v[i] = r.Number(j[i], p + "/" + std::to_string(i));
      return 0;
    case ClipProperty::Color:
      if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Opaque unless a fourth number overwrites it.
        v[3] = 1;
        for (size_t i = 0; i < j.size(); ++i) v[i] = Channel(r, j[i], p + "/" + std::to_string(i));
        return 0;
      }
      if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Length and digits are checked before the conversion, so std::stoi below has no bad input
        // to throw on.
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
          v[3] = 1;
          // Takes two digits at a time from offsets 1, 3 and 5: "#ff8000" gives 255, 128 and 0,
          // stored as 1, about 0.502 and 0. The nine-character form has a fourth pass that
          // replaces the alpha.
          for (size_t i = 0; 1 + 2 * i < s.size(); ++i)
            v[i] = float(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16)) / 255.0f;
          return 0;
        }
      }
      // Fail never returns, so control does not fall into the Alpha case.
      r.Fail(p, "expected [r, g, b], [r, g, b, a] (0 to 1) or \"#rrggbb\"");
    case ClipProperty::Alpha:
      v[0] = Channel(r, j, p);
      return 0;
    case ClipProperty::Active:
      v[0] = r.Bool(j, p) ? 1.0f : 0.0f;
      return 0;
  }
  return 0;
}

ClipTrack ReadTrack(const Reader& r, const json& j, const std::string& p) {
  r.Object(j, p);
  r.OnlyKeys(j, p, {"path", "property", "keys"});
  ClipTrack t;
  if (auto it = j.find("path"); it != j.end()) t.path = r.Text(*it, p + "/path");
  std::string prop = r.Text(r.Required(j, "property", p), p + "/property");
  auto found = std::find(kPropertyNames.begin(), kPropertyNames.end(), prop);
  if (found == kPropertyNames.end())
    r.Fail(p + "/property",
           "unknown property \"" + prop + "\" (position, rotation, scale, color, alpha or active)");
  t.property = ClipProperty(found - kPropertyNames.begin());

  const std::string kp = p + "/keys";
  const json& keys = r.List(r.Required(j, "keys", p), kp);
  if (keys.empty()) r.Fail(kp, "a track needs at least one key");
  // -1 until the first key is read. Only position keys return anything but 0, so the check below
  // matters to them alone: [0, 0] followed by [0, 1, 0] gives 2, then 3, and fails.
  int dims = -1;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string ip = kp + "/" + std::to_string(i);
    r.Object(keys[i], ip);
    r.OnlyKeys(keys[i], ip, {"time", "value"});
    ClipKey key;
    key.time = r.Number(r.Required(keys[i], "time", ip), ip + "/time");
    if (key.time < 0) r.Fail(ip + "/time", "must not be negative");
    // Equal times pass. Two keys at the same time make the value jump there, since SampleTrack
    // blends up to the first and onwards from the second.
    if (!t.keys.empty() && key.time < t.keys.back().time)
      r.Fail(ip + "/time", "keys must be in time order");
    int n = ReadValue(r, r.Required(keys[i], "value", ip), ip + "/value", t.property, key);
    if (dims >= 0 && n != dims) r.Fail(ip + "/value", "mixes [x, y] and [x, y, z] keys");
    dims = n;
    t.keys.push_back(key);
  }
  t.keepZ = t.property == ClipProperty::Position && dims == 2;
  return t;
}

}  // namespace

std::string_view ClipPropertyName(ClipProperty p) {
  return kPropertyNames[size_t(p)];
}

int ComponentCount(ClipProperty p) {
  switch (p) {
    case ClipProperty::Position:
    case ClipProperty::Scale:
      return 3;
    case ClipProperty::Color:
      return 4;
    default:
      return 1;
  }
}

// The track must have at least one key, as front() is taken without a check.
void SampleTrack(const ClipTrack& track, float time, float out[4]) {
  const auto& keys = track.keys;
  const int n = ComponentCount(track.property);
  // Finds the first key strictly later than time. With keys at 0, 0.5 and 1, time 0.5 gives the
  // key at 1, so the key at 0.5 becomes the start of the blend.
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const ClipKey& k) { return t < k.time; });
  const ClipKey* a = next == keys.begin() ? &keys.front() : &*(next - 1);
  // A flag switches at its keys; everything else blends.
  if (next == keys.begin() || next == keys.end() || track.property == ClipProperty::Active) {
    std::copy(a->value, a->value + n, out);
    return;
  }
  const ClipKey& b = *next;
  // The key a is at or before time and b is after it, so k runs from 0 up to 1. Keys of 0 at 0 s
  // and 0.08 at 0.6 s give k = 0.5 and a value of 0.04 at 0.3 s.
  float span = b.time - a->time;
  float k = span > 0 ? (time - a->time) / span : 1.0f;
  for (int i = 0; i < n; ++i) out[i] = a->value[i] + (b.value[i] - a->value[i]) * k;
}

float ClipTime(const AnimationClip& clip, double elapsed) {
  if (elapsed <= 0) return 0;
  // A looping clip of 1.5 s at 4 s elapsed is at 1 s, and at exactly 3 s it is back at 0. The
  // length test keeps fmod from dividing by zero, which would give NaN; a clip of no length stays
  // at 0 instead.
  if (clip.loop && clip.length > 0) return float(std::fmod(elapsed, double(clip.length)));
  return float(std::min(elapsed, double(clip.length)));
}

std::string ParseAnimationClip(const nlohmann::json& j, std::string_view fileName,
                               std::string_view defaultName, AnimationClip* out) {
  Reader r(fileName);
  try {
    r.Object(j, "");
    r.OnlyKeys(j, "", {"name", "length", "loop", "relative", "tracks"});
    // Filled aside and moved to *out only once everything has passed, so a failed parse leaves the
    // caller's clip as it was.
    AnimationClip clip;
    clip.name = std::string(defaultName);
    if (auto it = j.find("name"); it != j.end()) {
      clip.name = r.Text(*it, "/name");
      if (clip.name.empty()) r.Fail("/name", "must not be empty");
    }
    if (auto it = j.find("loop"); it != j.end()) clip.loop = r.Bool(*it, "/loop");
    if (auto it = j.find("relative"); it != j.end()) clip.relative = r.Bool(*it, "/relative");
    const json& tracks = r.List(r.Required(j, "tracks", ""), "/tracks");
    float lastKey = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
      clip.tracks.push_back(ReadTrack(r, tracks[i], "/tracks/" + std::to_string(i)));
      lastKey = std::max(lastKey, clip.tracks.back().keys.back().time);
    }
    // An explicit length may be greater, which holds the last values until the clip ends or wraps.
    // Without tracks or a given length it is 0.
    clip.length = lastKey;
    if (auto it = j.find("length"); it != j.end()) {
      clip.length = r.Number(*it, "/length");
      if (clip.length < lastKey)
        r.Fail("/length", Format("shorter than the clip's last key ({} s)", lastKey));
    }
    *out = std::move(clip);
    return "";
  } catch (const anim_json::Failure& f) {
    return f.text;
  }
}

}  // namespace ink
