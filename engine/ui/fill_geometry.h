#pragma once
// Cuts a mesh down to the filled part of its rectangle: a bar growing from one edge, or a
// clock hand sweeping round the centre. Works on any mesh (a rounded rectangle, a textured
// quad), interpolating colours and texture coordinates along the cuts, so a filled sprite
// looks exactly like the full one with a part missing.
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/render/backend/draw_geometry.h"

namespace ink {

enum class FillMethod { Horizontal, Vertical, Radial360 };
template <>
struct EnumTraits<FillMethod> {
  static constexpr const char* names[] = {"Horizontal", "Vertical", "Radial360"};
};

// The edge a bar grows from, or the direction a sweep starts at. A horizontal bar reads
// Bottom and Top as Left; a vertical one reads Left and Right as Bottom.
enum class FillOrigin { Bottom, Top, Left, Right };
template <>
struct EnumTraits<FillOrigin> {
  static constexpr const char* names[] = {"Bottom", "Top", "Left", "Right"};
};

struct FillShape {
  FillMethod method = FillMethod::Horizontal;
  FillOrigin origin = FillOrigin::Bottom;
  bool clockwise = true;  // radial only, as seen on screen
  float amount = 1;       // 0..1; clamped
};

// rect: the full picture's rectangle, pixels, top-left origin, y down.
void ClipMeshToFill(Mesh& mesh, const PixelRect& rect, const FillShape& fill);

}  // namespace ink
