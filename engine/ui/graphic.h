#pragma once
// Something a canvas draws inside a UI object's rect: an image or a text. A graphic that is a
// raycast target catches the pointer, so a tap on it goes to the UI and not through to the game.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/transient.h"
#include "engine/render/backend/render_backend.h"

namespace ink {

class TextRenderer;
class SpriteLibrary;

// What a graphic draws with during one canvas's drawing.
struct UiDrawContext {
  RenderBackend& backend;
  TextRenderer* text = nullptr;      // null: texts draw nothing
  SpriteLibrary* sprites = nullptr;  // null: images draw without their sprite
  float pixelsPerUnit = 1;           // canvas units to pixels here, the object's scale included
  // The object's drawn size over its size at rest: below 1 (or above) while a panel pops in.
  Vec2 visualScale{1, 1};
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // catches the pointer

  void Reflect(FieldVisitor& v) override;
  // rect: where the object sits on screen, pixels, top-left origin.
  virtual void Draw(UiDrawContext& context, const PixelRect& rect) = 0;
  // Makes ready what Draw will need at this rect (its picture, its glyphs), also while the
  // object is hidden; true once ready. `upload` false only starts decoding pictures.
  virtual bool Prepare(UiDrawContext& /*context*/, const PixelRect& /*rect*/, bool /*upload*/) {
    return true;
  }

  // A multiplier a button lays over the colour for its pressed or disabled look, so game code
  // that sets `color` is never overwritten.
  void SetTint(Color tint) { *tint_ = tint; }
  Color tint() const { return *tint_; }
  Color DrawColor() const;

 private:
  Transient<Color> tint_;  // white
};

}  // namespace ink
