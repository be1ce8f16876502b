/*
 * Turns the JSON form of a tween animation into a checked TweenAnimationDef, and copies the timing
 * part of such a definition into a TweenDef. ParseTweenAnimation finds the type first, then walks
 * the other keys and hands each value to a Reader method that checks its kind and range. A failed
 * check throws ParseError, which ParseTweenAnimation catches and returns as text. The result is
 * built in a local value and copied out only after the last check.
 */
#include "engine/tween/tween_animation.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace ink {
namespace {

using json = nlohmann::json;

// In the order of the enum, because the parser turns a match's index into the type. The match is
// exact, unlike that of ease names: "Move" is unknown.
constexpr std::array<std::string_view, 7> kTypeNames = {
    "move", "localMove", "rotate", "scale", "fade", "fill", "punch",
};
static_assert(kTypeNames.size() == size_t(TweenAnimationType::Punch) + 1);

struct ParseError {
  std::string text;
};

class Reader {
 public:
  explicit Reader(std::string_view path) : path_(path) {}

  // Joins path and key: "/components/2" with "duration" gives "/components/2/duration: must not be
  // negative". With both empty the place is "/". It never returns, so callers may use the checked
  // value right after it.
  [[noreturn]] void Fail(std::string_view key, std::string_view what) const {
    std::string where = path_;
    if (!key.empty()) where += "/" + std::string(key);
    if (where.empty()) where = "/";
    throw ParseError{where + ": " + std::string(what)};
  }

  double Number(const json& j, std::string_view key) const {
    if (!j.is_number()) Fail(key, "expected a number");
    double v = j.get<double>();
    // Values built in code can hold NaN or infinity. Refusing them here also lets the range checks
    // that follow use plain comparisons, which NaN would slip through.
    if (!std::isfinite(v)) Fail(key, "expected a finite number");
    return v;
  }
  double NonNegative(const json& j, std::string_view key) const {
    double v = Number(j, key);
    if (v < 0) Fail(key, "must not be negative");
    return v;
  }
  int Integer(const json& j, std::string_view key) const {
    // A number stored as floating point is refused even when it is whole, such as 2.0.
    if (!j.is_number_integer()) Fail(key, "expected a whole number");
    // Unsigned values are compared as unsigned 64-bit, so a huge one cannot wrap to a negative and
    // pass. The signed branch covers both limits. 3000000000 fails here instead of being cut down
    // to an int.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT32_MAX)
                               : j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)
      Fail(key, "number out of range");
    return j.get<int>();
  }
  bool Bool(const json& j, std::string_view key) const {
    if (!j.is_boolean()) Fail(key, "expected true or false");
    return j.get<bool>();
  }
  std::string Text(const json& j, std::string_view key) const {
    if (!j.is_string()) Fail(key, "expected text");
    return j.get<std::string>();
  }
  // [x, y], [x, y, z] or {"x":…, "y":…, "z":…}; a missing z is 0.
  Vec3 Vector(const json& j, std::string_view key) const {
    std::string k(key);
    if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
      // Elements are named by index, so a bad third value is reported under "to/2".
      float z = j.size() == 3 ? float(Number(j[2], k + "/2")) : 0.0f;
      return {float(Number(j[0], k + "/0")), float(Number(j[1], k + "/1")), z};
    }
    if (j.is_object()) {
      Vec3 v;
      // Components may come in any number, and those left out keep the Vec3 default. An unknown
      // one is an error, so a typing slip does not pass as a missing component.
      for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& c = it.key();
        if (c == "x")
          v.x = float(Number(*it, k + "/x"));
        else if (c == "y")
          v.y = float(Number(*it, k + "/y"));
        else if (c == "z")
          v.z = float(Number(*it, k + "/z"));
        else
          Fail(k + "/" + c, "unknown component \"" + c + "\"");
      }
      return v;
    }
    Fail(key, "expected a vector: [x, y], [x, y, z] or {\"x\", \"y\", \"z\"}");
  }

 private:
  std::string path_;
};

// Needs d.type to be set already, since the type decides which forms are allowed. Fade and fill
// write d.amount and leave d.to alone; the others do the reverse.
void ReadTarget(const Reader& r, const json& to, TweenAnimationDef& d) {
  using T = TweenAnimationType;
  switch (d.type) {
    case T::Move:
    case T::LocalMove:
    case T::Punch:
      d.to = r.Vector(to, "to");
      return;
    case T::Rotate:
      // A single number is the turn about z: 90 becomes (0, 0, 90).
      d.to = to.is_number() ? Vec3{0, 0, float(r.Number(to, "to"))} : r.Vector(to, "to");
      return;
    case T::Scale:
      if (to.is_number()) {
        float s = float(r.Number(to, "to"));
        d.to = {s, s, s};
      } else {
        d.to = r.Vector(to, "to");
      }
      return;
    case T::Fade:
    case T::Fill: {
      double v = r.Number(to, "to");
      // Checked before narrowing to float, so a value just above 1 cannot round into range.
      if (v < 0 || v > 1) r.Fail("to", "expected a number from 0 to 1");
      d.amount = float(v);
      return;
    }
  }
}

}  // namespace

std::string_view TweenAnimationTypeName(TweenAnimationType type) {
  size_t i = size_t(type);
  return i < kTypeNames.size() ? kTypeNames[i] : std::string_view("move");
}

std::string ParseTweenAnimation(const json& j, std::string_view path, TweenAnimationDef* out) {
  Reader r(path);
  try {
    if (!j.is_object()) r.Fail("", "expected an object describing a tween animation");
    TweenAnimationDef d;
    // Looked up ahead of the walk because the library keeps object keys sorted, and "to", which
    // depends on the type, comes before "type".
    auto type = j.find("type");
    if (type == j.end()) r.Fail("type", "a tween animation needs a type");
    std::string typeName = r.Text(*type, "type");
    bool known = false;
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
      if (typeName == kTypeNames[i]) {
        d.type = TweenAnimationType(i);
        known = true;
      }
    }
    if (!known) {
      r.Fail("type", "unknown tween animation type \"" + typeName +
                         "\" (move, localMove, rotate, scale, fade, fill or punch)");
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const json& v = *it;
      // The empty test must come before k[0]. Keys skipped here are never checked, whatever their
      // value.
      if (k.empty() || k[0] == '$' || k == "type") continue;
      if (k == "to")
        ReadTarget(r, v, d);
      else if (k == "duration")
        d.duration = r.NonNegative(v, k);
      else if (k == "delay")
        d.delay = r.NonNegative(v, k);
      else if (k == "ease") {
        std::string name = r.Text(v, k);
        auto e = EaseFromName(name);
        if (!e) r.Fail(k, "unknown ease \"" + name + "\"");
        d.ease = *e;
      } else if (k == "loops") {
        d.loops = r.Integer(v, k);
        // 0 is accepted; only counts below -1 are refused.
        if (d.loops < -1) r.Fail(k, "expected -1 (forever) or a count of at least 0");
      } else if (k == "loopType") {
        std::string name = r.Text(v, k);
        if (name == "Restart")
          d.loopType = LoopType::Restart;
        else if (name == "Yoyo")
          d.loopType = LoopType::Yoyo;
        else
          r.Fail(k, "unknown loop type \"" + name + "\" (Restart or Yoyo)");
      } else if (k == "autoPlay")
        d.autoPlay = r.Bool(v, k);
      else if (k == "autoKill")
        d.autoKill = r.Bool(v, k);
      else if (k == "relative")
        d.relative = r.Bool(v, k);
      else if (k == "from")
        d.from = r.Bool(v, k);
      else if (k == "realTime")
        d.realTime = r.Bool(v, k);
      else if (k == "id")
        d.id = r.Text(v, k);
      else if (k == "vibrato") {
        d.vibrato = r.Integer(v, k);
        if (d.vibrato < 1) r.Fail(k, "expected at least 1");
      } else if (k == "elasticity") {
        double e = r.Number(v, k);
        if (e < 0 || e > 1) r.Fail(k, "expected a number from 0 to 1");
        d.elasticity = float(e);
      } else {
        r.Fail(k, "unknown field \"" + k + "\"");
      }
    }
    // A target is required for each type. This runs after the walk, so a bad value or an unknown
    // field is reported ahead of a missing target.
    if (!j.contains("to")) r.Fail("to", "a tween animation needs a target value");
    *out = d;
    return "";
  } catch (const ParseError& e) {
    return e.text;
  }
}

// The type, the target, vibrato and elasticity have no place in the result; the caller passes them
// to the tween system itself. autoPlay is turned round into paused.
TweenDef MakeTweenDef(const TweenAnimationDef& a) {
  TweenDef d;
  d.duration = a.duration;
  d.delay = a.delay;
  d.ease = a.ease;
  d.loops = a.loops;
  d.loopType = a.loopType;
  d.realTime = a.realTime;
  d.relative = a.relative;
  d.from = a.from;
  d.autoKill = a.autoKill;
  d.paused = !a.autoPlay;
  d.id = a.id.empty() ? TweenId() : TweenId(a.id);
  return d;
}

}  // namespace ink
