#pragma once
// Zooms the main camera so the whole background picture fits the window: on a window wider
// than the picture its height fills the view (bars at the sides), on a narrower one its width.
// A desktop window can change its size, so the fit is made again whenever it does.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class SpriteRenderer;

class ResolutionAdjust : public Component {
 public:
  Ref<SpriteRenderer> Gamebg;  // the background picture (scene data)

  void Start() override;
  void Update() override;
  void Reflect(FieldVisitor& v) override { v("Gamebg", Gamebg); }

  // The orthographic size (half the visible height) that fits a w x h picture, world units,
  // on a screen of the given aspect (width / height).
  static float FitSize(float w, float h, float screenAspect);
  void Fit();

 private:
  int fittedWidth_ = -1, fittedHeight_ = -1;  // pixels
};

}  // namespace ink
