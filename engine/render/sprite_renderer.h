#pragma once
// A picture on a scene object. The sprite is a name under data/sprites/ (see SpriteLibrary);
// with no name it draws a plain rectangle of its colour. It sits centred on the object,
// follows its rotation and scale (a negative scale mirrors it) and can be cut by sprite masks.
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_mask.h"

namespace ink {

class SpriteRenderer : public Renderer {
 public:
  std::string sprite;            // "coin" for data/sprites/coin.svg; empty: a plain rect
  Color color = Color::White();  // multiplies the picture, alpha included
  Vec2 size;                     // world units before scale; zero: the natural size
  bool flipX = false;            // mirror left-right
  bool flipY = false;            // mirror top-bottom
  SpriteMaskInteraction maskInteraction = SpriteMaskInteraction::None;

  void Reflect(FieldVisitor& v) override;
  void Draw(RenderBackend& backend, const Camera& camera) override;
  uint64_t Look() const override;
  bool Prepare(RenderBackend& backend, const Camera& camera, bool upload) override;

  void SetSprite(const std::string& name) { sprite = name; }
  void SetAlpha(float alpha) { color.a = alpha; }
  // World units before scale: `size`, else the sprite's natural size, else 1 x 1.
  Vec2 DrawSize() const;
};

}  // namespace ink
