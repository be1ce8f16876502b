/*
 * Reads the placed level into plain world-space data and turns such data into input scripts.
 * ReadDtsLayout starts from the live LevelHandlerDTS and searches the scene for whatever sets off
 * its wheel, box or waiting platform; TouchAfterStroke then picks the one to use, and StrokeScript
 * puts it behind a stroke, for example the one from MissStroke. The enemy and friend positions
 * come from the handler's lists, which its Start fills, so the level has to have started first.
 */
#include "game/dts/level_tools/dts_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/interact/touch_binding.h"
#include "engine/physics/collider_2d.h"
#include "engine/ui/button.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/left_right_movement_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/level_tools/level_scripts.h"

namespace ink {

namespace {

// How the placed level's wheel or box is set off.
MechanismTouch LevelMechanism(const LevelHandlerDTS& handler) {
  // The level type decides, not what stands in the scene: a wheel in a Box level is ignored, and
  // types other than these two give an unset touch.
  if (handler.lt == LevelType::Wheel)
    if (const WheelScriptDTS* wheel = WheelScriptDTS::instance.get())
      return FindMechanismTouch(*wheel, {"WheelClicked"});
  if (handler.lt == LevelType::Box)
    if (const BoxMoverDTS* box = BoxMoverDTS::instance.get())
      return FindMechanismTouch(*box,
                                {"MoveBoxNew", "MoveBoxUpDown", "MoveBox", "MoveBoxNewLeftRight"});
  return {};
}

bool CallsOn(const std::vector<MethodBinding>& calls, const Component& target,
             std::initializer_list<const char*> methods) {
  for (const MethodBinding& m : calls)
    if (m.target.get() == &target.object() && m.component == target.type().name)
      for (const char* name : methods)
        if (m.method == name) return true;
  return false;
}

// Where a finger lands on the binding: the centre of one of its colliders that the binding
// itself would count as touched (an edge or a ring may not cover its own centre).
bool BindingCentre(const TouchBinding& binding, Vec2* point) {
  const Transform& t = binding.object().transform();
  for (const Collider2D* c : binding.object().GetComponents<Collider2D>()) {
    if (!c->isActiveAndEnabled()) continue;
    const Vec2 centre = t.TransformPoint({c->offset, 0}).xy();
    if (binding.Covers(centre)) {
      *point = centre;
      return true;
    }
  }
  return false;
}

}  // namespace

DtsLayout ReadDtsLayout() {
  DtsLayout layout;
  const LevelHandlerDTS* handler = LevelHandlerDTS::instance.get();
  if (!handler) return layout;
  if (const Object* area = handler->drawArea.get()) {
    if (const BoxCollider2D* box = area->GetComponent<BoxCollider2D>()) {
      layout.hasDrawArea = true;
      // The area is the upright rectangle around the box's four corners. A 4 by 2 box turned by 90
      // degrees, unscaled and centred on the origin, gives (-1, -2) to (1, 2); at a slant the
      // rectangle also takes in ground outside the box.
      const Vec2 h = box->size * 0.5f;
      const float inf = std::numeric_limits<float>::infinity();
      layout.drawArea = {{inf, inf}, {-inf, -inf}};
      for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        Vec2 w = area->transform().TransformPoint({box->offset + corner, 0}).xy();
        layout.drawArea.min = {std::min(layout.drawArea.min.x, w.x),
                               std::min(layout.drawArea.min.y, w.y)};
        layout.drawArea.max = {std::max(layout.drawArea.max.x, w.x),
                               std::max(layout.drawArea.max.y, w.y)};
      }
    }
  }
  // References that no longer resolve are skipped, so the positions do not keep the handler's
  // indexes.
  for (const ObjectRef& e : handler->enemies)
    if (const Object* o = e.get()) layout.enemies.push_back(o->transform().position().xy());
  for (const ObjectRef& f : handler->friends)
    if (const Object* o = f.get()) layout.friends.push_back(o->transform().position().xy());
  layout.mechanism = LevelMechanism(*handler);
  for (const LeftRightMovementDTS* p : Runtime::Get().FindObjectsOfType<LeftRightMovementDTS>())
    if (p->moveWithClick) {
      // The first waiting platform is the one used, even when no touch is found for it.
      layout.platform = FindMechanismTouch(*p, {"MoveLeft", "MoveRight"});
      break;
    }
  return layout;
}

MechanismTouch TouchAfterStroke(const DtsLayout& layout, const InputScript& prelude) {
  // A wheel or box wins over the platform whatever the prelude did; for the platform, only a Tap
  // in the prelude counts, not a Click.
  if (layout.mechanism.IsSet()) return layout.mechanism;
  for (const ScriptCommand& c : prelude.commands)
    if (c.kind == ScriptCommandKind::Tap) return {};
  return layout.platform;
}

std::string MechanismTouch::Describe() const {
  auto num = [](float v) { return Format("{0}", std::round(v * 1000) / 1000); };
  if (hasPoint) return "tap (" + num(point.x) + ", " + num(point.y) + ")";
  if (!buttonPath.empty()) return "click " + buttonPath;
  return "none";
}

MechanismTouch FindMechanismTouch(const Component& mechanism,
                                  std::initializer_list<const char*> methods) {
  MechanismTouch touch;
  for (const TouchBinding* b : Runtime::Get().FindObjectsOfType<TouchBinding>())
    if (b->isActiveAndEnabled() && CallsOn(b->onTouchDown, mechanism, methods) &&
        BindingCentre(*b, &touch.point)) {
      touch.hasPoint = true;
      return touch;
    }
  // Reached only when no touch binding fits; unlike the bindings, a button is not tested here for
  // being active.
  for (const Button* b : Runtime::Get().FindObjectsOfType<Button>(true))
    if (CallsOn(b->onClick, mechanism, methods)) {
      touch.buttonPath = b->object().Path();
      return touch;
    }
  return touch;
}

InputScript StrokeScript(const std::vector<Vec2>& points, const MechanismTouch& mechanism,
                         const StrokeScriptDef& def, const InputScript* prelude) {
  InputScript s;
  s.fileName = "stroke";
  if (prelude) s.commands = prelude->commands;
  s.commands.push_back(WaitSeconds(def.settleSeconds));
  ScriptCommand drag;
  drag.kind = ScriptCommandKind::Drag;
  drag.points = points;
  drag.seconds = def.drawSeconds;
  s.commands.push_back(drag);
  if (mechanism.IsSet()) {
    // With the default timings the touch comes 0.3 + 0.4 + 0.7 = 1.4 s after the prelude ends.
    s.commands.push_back(WaitSeconds(def.clickAfter));
    ScriptCommand touch;
    if (mechanism.hasPoint) {
      touch.kind = ScriptCommandKind::Tap;
      touch.points = {mechanism.point};
    } else {
      touch.kind = ScriptCommandKind::Click;
      touch.name = mechanism.buttonPath;
    }
    s.commands.push_back(touch);
  }
  return s;
}

std::vector<Vec2> MissStroke(const DtsLayout& layout) {
  const Area& a = layout.drawArea;
  const Vec2 size = a.Size();
  // Inside the area by more than the drawer's touch radius, so both ends count.
  const float margin = std::min(0.3f, std::min(size.x, size.y) / 4);
  const float length = std::clamp(size.x - 2 * margin, 0.0f, 0.6f);
  const float y = a.max.y - margin;
  // x is the middle of the stroke, so half its length is kept free on both sides as well. For an
  // area from -3 to 3 and 4 high, margin is 0.3 and length 0.6, so the middle runs from -2.4 to
  // 2.4 in steps of 0.12; an enemy at x = 1 gives -2.4, a stroke from -2.7 to -2.1.
  const float left = a.min.x + margin + length / 2, right = a.max.x - margin - length / 2;
  float bestX = a.Center().x, bestGap = -1;
  constexpr int kSteps = 40;
  for (int i = 0; i <= kSteps; ++i) {
    const float x = right > left ? Lerp(left, right, float(i) / kSteps) : a.Center().x;
    float gap = std::numeric_limits<float>::infinity();
    for (Vec2 e : layout.enemies) gap = std::min(gap, std::abs(e.x - x));
    // Strictly greater keeps the leftmost of equal gaps, and with no enemy the first candidate
    // stays.
    if (gap > bestGap) bestGap = gap, bestX = x;
  }
  return {{bestX - length / 2, y}, {bestX + length / 2, y}};
}

}  // namespace ink
