/*
 * Turns masks into convex polygons in output pixels, which DrawSpriteQuad clips pictures against.
 * A mask's size is settled in world units first; its points then pass through the transform and
 * the view, so rotation and scale shape the outline too. Nothing is kept between calls.
 */
#include "engine/render/sprite_mask.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite_library.h"
#include "engine/render/world_view.h"

namespace ink {

INK_COMPONENT(SpriteMask) {}

namespace {
constexpr int kCirclePoints = 48;  // a ring this fine strays under a pixel up to ~500 px across
}

void SpriteMask::Reflect(FieldVisitor& v) {
  v("sprite", sprite);
  v("size", size);
  v("shape", shape);
}

// Both sides must be positive for `size` to count: {2, 0} falls through to the sprite's natural
// size.
Vec2 SpriteMask::ShapeSize() const {
  if (size.x > 0 && size.y > 0) return size;
  if (!sprite.empty())
    if (SpriteLibrary* lib = SpriteLibrary::Current()) return lib->NaturalSize(sprite);
  return {1, 1};
}

std::vector<Vec2> SpriteMask::Outline(const WorldView& view) const {
  Vec2 half = ShapeSize() * 0.5f;
  const Transform& t = transform();
  std::vector<Vec2> out;
  auto add = [&](Vec2 local) { out.push_back(view.ToPixels(t.TransformPoint({local, 0}).xy())); };
  if (shape == SpriteMaskShape::Rectangle) {
    add({-half.x, half.y});
    add({half.x, half.y});
    add({half.x, -half.y});
    add({-half.x, -half.y});
  } else {
    // Points stand 7.5 degrees apart and stop at 352.5, so the first is not repeated to close the
    // ring.
    for (int i = 0; i < kCirclePoints; ++i) {
      float a = 2 * kPi * float(i) / kCirclePoints;
      add({half.x * std::cos(a), half.y * std::sin(a)});
    }
  }
  return out;
}

std::vector<std::vector<Vec2>> SpriteMask::ActiveOutlines(const WorldView& view) {
  std::vector<std::vector<Vec2>> out;
  Runtime* rt = Runtime::Current();
  if (!rt) return out;
  for (SpriteMask* m : rt->FindObjectsOfType<SpriteMask>())
    if (m->enabled()) out.push_back(m->Outline(view));
  return out;
}

}  // namespace ink
