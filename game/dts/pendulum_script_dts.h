#pragma once
// A pendulum that swings by itself on a sine of the game clock, pinned at its place. Once the
// line strikes it, it turns to its end angle and stops swinging.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace ink {

class PendulumScriptDTS : public Component {
 public:
  float swingSpeed = 2;          // radians per second of game time
  float initialSwingAngle = 45;  // degrees of amplitude

 private:
  Vec3 rotationAxis{0, 0, 1};
  float initialRotation = 0;       // world degrees at start
  float currentRotationAngle = 0;  // degrees of amplitude in use

 public:
  bool hasCollided = false;  // the line has struck it
  float enemyAngle = 90;     // world degrees it turns to once struck
  float enemyKillTime = 1;   // seconds of that turn

 private:
  Vec3 initialPosition;
  bool once = false;

 public:
  void Reflect(FieldVisitor& v) override {
    v("swingSpeed", swingSpeed);
    v("initialSwingAngle", initialSwingAngle);
    v("hasCollided", hasCollided);
    v("enemyAngle", enemyAngle);
    v("enemyKillTime", enemyKillTime);
  }
  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  // Changes the amplitude and shifts the swing's centre by the difference.
  void ChangeSwingAngle(float newSwingAngle);
};

}  // namespace ink
