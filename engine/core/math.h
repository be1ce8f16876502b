/*
 * Supplies the geometry, blending, angle and hashing arithmetic as small inline functions with no
 * shared state. Vectors and colours are passed by value, and the distance and blending helpers
 * build on the vector operators. Hashes are chained: the caller starts from the seed and passes
 * the result of one step into the next, so the order of the fields matters.
 */
#pragma once
// Small value types shared by every module: positions in world units, angles in degrees
// unless a name says radians, colours as 0..1 floats.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace ink {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float LengthSquared() const { return x * x + y * y; }
  Vec2 Normalized() const {
    float l = Length();
    // Dividing by a near-zero length would give infinities or NaN, so such a vector becomes zero;
    // callers must expect a result that is not of unit length.
    return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
  }
};
constexpr Vec2 operator*(float s, Vec2 v) {
  return v * s;
}
constexpr float Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}
// Positive when b lies counterclockwise of a with y up: {1, 0} and {0, 1} give 1, and swapped they
// give -1.
constexpr float Cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}
inline float Distance(Vec2 a, Vec2 b) {
  return (a - b).Length();
}
inline Vec2 Rotate(Vec2 v, float degrees) {
  float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-9f ? Vec3{x / l, y / l, z / l} : Vec3{};
  }
};
constexpr Vec3 operator*(float s, Vec3 v) {
  return v * s;
}
inline float Distance(Vec3 a, Vec3 b) {
  return (a - b).Length();
}

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
// t is not clamped: Lerp(10, 20, 1.5) gives 25. Pass it through Clamp01 first where overshoot is
// unwanted.
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) {
  return a + (b - a) * t;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}
inline Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}
// Wraps an angle in degrees to (-180, 180].
inline float WrapAngle(float deg) {
  // fmod keeps the sign of its input, hence the correction below: -190 gives -10, then 350, then
  // 170.
  float a = std::fmod(deg + 180.0f, 360.0f);
  if (a < 0) a += 360.0f;
  // 180 comes out of the fmod as 0 and would end as -180; this maps it to the closed end of the
  // range.
  return a - 180.0f == -180.0f ? 180.0f : a - 180.0f;
}
// The shortest signed turn: from 350 to 10 the raw difference of -340 wraps to 20.
inline float DeltaAngle(float from, float to) {
  return WrapAngle(to - from);
}

// A fingerprint of float fields (FNV-1a over their bits), to notice edits made straight to
// them: h = HashFloat(HashFloat(kHashSeed, a), b).
inline constexpr uint64_t kHashSeed = 14695981039346656037ull;
// Works on the bit pattern, so 0.0 and -0.0 hash differently though they compare equal.
constexpr uint64_t HashFloat(uint64_t h, float f) {
  return (h ^ std::bit_cast<uint32_t>(f)) * 1099511628211ull;
}
// The same step over a whole word (ids, counts, flags) and over a text.
constexpr uint64_t HashBits(uint64_t h, uint64_t v) {
  return (h ^ v) * 1099511628211ull;
}
constexpr uint64_t HashText(uint64_t h, std::string_view s) {
  // The cast keeps bytes above 127 from sign-extending where char is signed, which would change
  // the hash between platforms.
  for (char c : s) h = HashBits(h, uint8_t(c));
  // The length marks where a text ends, so "ab" then "c" folds differently from "a" then "bc".
  return HashBits(h, s.size());
}

}  // namespace ink
