#pragma once
// A sprite mask: an invisible shape that sprites may be seen only inside of, or only outside
// of (a creature stepping out of a portal, a picture in a frame). The shape is the mask
// sprite's rectangle, or the ellipse inside that rectangle; the picture's own transparent
// pixels do not cut.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace ink {

struct WorldView;

enum class SpriteMaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };
template <>
struct EnumTraits<SpriteMaskInteraction> {
  static constexpr const char* names[] = {"None", "VisibleInsideMask", "VisibleOutsideMask"};
};

enum class SpriteMaskShape { Rectangle, Circle };
template <>
struct EnumTraits<SpriteMaskShape> {
  static constexpr const char* names[] = {"Rectangle", "Circle"};
};

class SpriteMask : public Component {
 public:
  std::string sprite;  // its natural size gives the shape's size when `size` is zero
  Vec2 size;           // world units before the transform's scale; zero: the sprite's size (or 1x1)
  SpriteMaskShape shape = SpriteMaskShape::Rectangle;

  void Reflect(FieldVisitor& v) override;

  // World units, before scale.
  Vec2 ShapeSize() const;
  // The outline in output pixels, convex.
  std::vector<Vec2> Outline(const WorldView& view) const;
  // Outlines of every enabled mask on an active object of the loaded scenes.
  static std::vector<std::vector<Vec2>> ActiveOutlines(const WorldView& view);
};

}  // namespace ink
