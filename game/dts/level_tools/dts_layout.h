#pragma once
// What a placed mode-1 level looks like to a player: where one may draw, where the characters
// are, and how its mechanism (if any) is set off; and the strokes the tools draw from that.
// Reads the live scene: game thread only, with the level placed.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_script.h"

namespace ink {

class Component;

struct Area {
  Vec2 min, max;  // world units
  Vec2 Center() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return max - min; }
};

// How a player sets a level's wheel or box off: a tap on the world object whose TouchBinding
// calls it, or, in levels made before touch bindings, a click on a UI button that does.
struct MechanismTouch {
  bool hasPoint = false;
  Vec2 point;              // world units: the centre of the bound object's collider
  std::string buttonPath;  // a `click` path, when no touch binding calls the mechanism
  bool IsSet() const { return hasPoint || !buttonPath.empty(); }
  std::string Describe() const;  // "tap (-5.2, 0.45)", "click Level/Touch/Wheel" or "none"
};

struct DtsLayout {
  bool hasDrawArea = false;
  Area drawArea;
  std::vector<Vec2> enemies, friends;  // world positions
  MechanismTouch mechanism;            // not set in levels without a wheel or a box
  MechanismTouch platform;             // a platform whose first leg waits for a touch
};

// The layout of the level placed in the current scene.
DtsLayout ReadDtsLayout();

// What a player touches after the stroke: the wheel or the box; else a waiting platform, unless
// the opening already tapped something (a platform set off before the stroke).
MechanismTouch TouchAfterStroke(const DtsLayout& layout, const InputScript& prelude);

// The mechanism's touch in the current scene: the centre of the collider of an active
// TouchBinding whose onTouchDown calls one of `methods` on `mechanism`, else the path of a
// button whose click does; not set when neither exists.
MechanismTouch FindMechanismTouch(const Component& mechanism,
                                  std::initializer_list<const char*> methods);

// A stroke as an input script: settle, drag along the points, then (for a level whose
// mechanism waits for a touch) tap it, or click its button, once the line counts as drawn.
struct StrokeScriptDef {
  double settleSeconds = 0.3;  // before the press, s
  double drawSeconds = 0.4;    // the drag, s
  double clickAfter = 0.7;     // after the release, before the mechanism's touch, s
};
// The stroke follows `prelude` when one is given.
InputScript StrokeScript(const std::vector<Vec2>& points, const MechanismTouch& mechanism,
                         const StrokeScriptDef& def = {}, const InputScript* prelude = nullptr);

// A short stroke at the top of the draw area, as far sideways from every enemy as it can be.
std::vector<Vec2> MissStroke(const DtsLayout& layout);

}  // namespace ink
