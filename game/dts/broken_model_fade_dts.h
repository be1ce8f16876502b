#pragma once
// On the root of a broken model: once its pieces have flown for a moment they fade out and the
// model goes away, so debris never rests over the HUD's buttons or the screen's edges. Game
// thread; seconds of scaled game time, so a pause holds the fade too.
#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace ink {

class BrokenModelFadeDTS : public Component {
 public:
  float lingerSeconds = 3;   // s from the moment the model is shown until the fade starts
  float fadeSeconds = 0.5f;  // s from fully seen to gone

  void Reflect(FieldVisitor& v) override {
    v("lingerSeconds", lingerSeconds);
    v("fadeSeconds", fadeSeconds);
  }
  void Start() override;
  void Update() override;

  float age() const { return age_; }  // s since shown

 private:
  float age_ = 0;
  float baseAlpha_ = 1;  // the model's own alpha, which the fade scales down
};

}  // namespace ink
