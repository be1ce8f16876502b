#pragma once
// A picture in a UI rect: a sprite from data/sprites, or a plain rounded rectangle in its
// colour when it has none. Any image can be partly filled (a bar, a clock): fillAmount is kept
// in 0..1 whatever it is given, and the game reads the clamped value back.
#include <string>

#include "engine/core/transient.h"
#include "engine/render/backend/draw_geometry.h"
#include "engine/ui/fill_geometry.h"
#include "engine/ui/graphic.h"

namespace ink {

class Image : public Graphic {
 public:
  // A name under data/sprites: "ui/coin" reads ui/coin.svg (or .png); "" draws a rectangle.
  std::string sprite;
  float cornerRadius = 0;       // canvas units; rectangles only
  bool preserveAspect = false;  // sprites: fit inside the rect instead of stretching
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Bottom;
  bool fillClockwise = true;

  void Reflect(FieldVisitor& v) override;
  void Draw(UiDrawContext& context, const PixelRect& rect) override;
  bool Prepare(UiDrawContext& context, const PixelRect& rect, bool upload) override;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);  // clamped to 0..1; NaN empties it

  // Where a picture of this aspect (width / height) sits in rect when kept undistorted.
  static PixelRect FitRect(const PixelRect& rect, float aspect);

 private:
  float fillAmount_ = 1;  // 0..1
  Transient<Mesh> mesh_;  // reused every frame
  PixelRect Drawn(UiDrawContext& context, const PixelRect& rect) const;
};

}  // namespace ink
