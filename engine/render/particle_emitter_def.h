#pragma once
// How a particle effect emits and how its particles live, as effect templates give it.
// Ranges are [min, max]; each particle draws its own value from the runtime's random source.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace ink {

struct ParticleEmitterDef {
  int burstCount = 0;        // particles at once when playing starts (and at each loop)
  float ratePerSecond = 10;  // particles per second of game time while emitting
  float duration = 1;        // seconds of emitting, usually 0.1 to 5
  bool looping = false;      // start over after duration instead of stopping
  Vec2 lifetime{1, 1};       // seconds a particle lives
  Vec2 startSpeed{1, 2};     // units per second
  float direction = 90;   // degrees from +x, counter-clockwise (90 is up), turned with the object
  float coneAngle = 360;  // degrees of spread around direction; 360 is every way
  float shapeRadius = 0;  // units: particles start anywhere in this disc
  float gravity = 0;      // units per second squared, pulling down
  float drag = 0;         // per second: the share of speed lost each second
  Vec2 startSize{0.1f, 0.1f};         // units across
  Vec2 sizeOverLife{1, 1};            // size factor at birth and at death
  Color startColor = Color::White();  // colour over life, blended from start to end;
  Color endColor = Color::White();    // multiplies the palette colour
  std::vector<Color> palette;         // each particle picks one (confetti); empty: white
  std::vector<std::string> sprites;   // each particle picks one; empty: a plain round dot
  Vec2 startRotation{0, 0};           // degrees
  Vec2 rotationSpeed{0, 0};           // degrees per second, counter-clockwise
  bool worldSpace = true;             // false: particles move with the object
  int maxParticles = 1000;            // emitting stops at this many alive
  bool decorative = false;  // smoke, sparks, confetti: skipped where the quality turns effects off

  void Reflect(FieldVisitor& v);
};

}  // namespace ink
