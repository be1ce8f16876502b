/*
 * Checks a level's object tree against what the mode's scripts need and collects each finding as a
 * problem with its file and object path, so one run can report many instead of stopping at the
 * first. CheckDtsLevelTree makes a TreeChecker for a single run over the given tree, reading its
 * components and not the scripts' live instances. DrawerMask works on the campaign scene's JSON
 * instead: it yields the layers the line drawer accepts, and that mask goes into the tree check,
 * where the draw area's layer must be in it.
 */
#include "game/dts/level_tools/dts_level_rules.h"

#include <algorithm>
#include <functional>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/interact/touch_binding.h"
#include "engine/physics/collider_2d.h"
#include "engine/ui/button.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/enemy_neck_collision_dts.h"
#include "game/dts/enemy_script_dts.h"
#include "game/dts/left_right_movement_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/simple_wheel_script_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/level_tools/level_tree.h"

namespace ink {

using nlohmann::json;

namespace {

std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

std::string LayerText(int layer) {
  const std::string& name = Runtime::Get().LayerName(layer);
  return name.empty() ? std::to_string(layer) : "\"" + name + "\"";
}

// Bit i stands for layer i, so a mask of 5 lists layers 0 and 2.
std::string MaskText(uint32_t mask) {
  std::vector<std::string> layers;
  for (int i = 0; i < 32; ++i)
    if (mask & (1u << i)) layers.push_back(LayerText(i));
  return layers.empty() ? "no layer at all" : Join(layers, ", ");
}

// Something in the level that calls one of these methods on the component: an enabled
// TouchBinding's onTouchDown (the way a tapped mechanism is bound) or, in older levels, a
// button's onClick.
bool CallsMechanism(const Object& root, const Component& target,
                    std::initializer_list<const char*> methods) {
  // A binding fits when object, component type and one of the method names all agree; the type is
  // needed because one object can carry several scripts.
  auto calls = [&](const std::vector<MethodBinding>& list) {
    for (const MethodBinding& m : list)
      if (m.target.get() == &target.object() && m.component == target.type().name)
        for (const char* name : methods)
          if (m.method == name) return true;
    return false;
  };
  bool found = false;
  // Only the binding's own enabled flag is asked, not whether its object is active;
  // FindMechanismTouch, which picks a touch in the live scene, is stricter there.
  ForEachInTree(root, [&](const Object& o) {
    for (const TouchBinding* t : o.GetComponents<TouchBinding>())
      found |= t->enabled() && calls(t->onTouchDown);
    for (const Button* b : o.GetComponents<Button>()) found |= calls(b->onClick);
  });
  return found;
}

// Good for one Run, which moves the problem list out. The root and the file name are kept as
// references, so both must outlive the checker.
class TreeChecker {
 public:
  TreeChecker(const Object& root, const std::string& file, uint32_t mask, int skinCount)
      : root_(root), file_(file), mask_(mask), skinCount_(skinCount) {}

  std::vector<LevelProblem> Run() {
    // A missing handler skips only its own checks; the others need no handler and still run.
    const LevelHandlerDTS* handler = root_.GetComponent<LevelHandlerDTS>();
    if (!handler) {
      const auto below = root_.GetComponentsInChildren<LevelHandlerDTS>(true);
      if (!below.empty())
        Add(root_, "the LevelHandlerDTS sits on " + below.front()->object().Path() +
                       "; it must be on the level's root");
      else
        Add(root_, "no LevelHandlerDTS on the level's root");
    } else {
      CheckHandler(*handler);
    }
    CheckSliders();
    CheckTouchBindings();
    CheckCharacters();
    return std::move(problems_);
  }

 private:
  void Add(const Object& at, std::string message) {
    problems_.push_back({file_, at.Path(), std::move(message)});
  }

  void CheckHandler(const LevelHandlerDTS& h) {
    const Object* area = h.drawArea.get();
    if (!area) {
      Add(root_, "LevelHandlerDTS.drawArea is not set: the player cannot draw");
    } else if (!InTree(root_, area)) {
      Add(root_, "LevelHandlerDTS.drawArea points outside the level");
    } else {
      // The findings from here on are independent of each other, so one area can add several.
      const BoxCollider2D* box = area->GetComponent<BoxCollider2D>();
      if (!box)
        Add(*area, "the draw area has no BoxCollider2D: the line drawer finds no place to draw");
      else if (!box->enabled())
        Add(*area, "the draw area's BoxCollider2D is disabled");
      if (!ActiveInTree(*area)) Add(*area, "the draw area is inactive");
      // Layer 8 needs bit 0x100, for example. A mask of 0, which DrawerMask returns when it finds
      // none, fails every layer.
      if (!(mask_ & (1u << area->layer())))
        Add(*area, "the draw area is on layer " + LayerText(area->layer()) +
                       ", but the line drawer only draws over " + MaskText(mask_));
    }
    if (!h.hint.get())
      Add(root_, "LevelHandlerDTS.hint is not set");
    else if (!InTree(root_, h.hint.get()))
      Add(root_, "LevelHandlerDTS.hint points outside the level");
    CheckMechanism(h.lt);
  }

  template <class T>
  std::vector<T*> All() const {
    return root_.GetComponentsInChildren<T>(true);
  }

  // The level type decides which mechanism's state fails a stalled level; without it the
  // level can never fail (or, for a wheel or a box, never be set off).
  void CheckMechanism(LevelType lt) {
    switch (lt) {
      case LevelType::Simple:
        return;
      case LevelType::Wheel: {
        auto wheels = All<WheelScriptDTS>();
        // front() below needs at least one entry, hence the early return; with several, only the
        // first is examined further.
        if (wheels.empty()) return Add(root_, "a Wheel level without a WheelScriptDTS");
        if (wheels.size() > 1) Add(root_, "more than one WheelScriptDTS: only one is ever used");
        const WheelScriptDTS& w = *wheels.front();
        if (!w.rb.get()) Add(w.object(), "WheelScriptDTS.rb is not set");
        if (!w.handIcon.get()) Add(w.object(), "WheelScriptDTS.handIcon is not set");
        if (!CallsMechanism(root_, w, {"WheelClicked"}))
          Add(w.object(),
              "nothing in the level calls WheelScriptDTS.WheelClicked: give the wheel a "
              "TouchBinding whose onTouchDown calls it");
        return;
      }
      case LevelType::Box: {
        auto boxes = All<BoxMoverDTS>();
        if (boxes.empty()) return Add(root_, "a Box level without a BoxMoverDTS");
        if (boxes.size() > 1) Add(root_, "more than one BoxMoverDTS: only one is ever used");
        const BoxMoverDTS& b = *boxes.front();
        if (!b.handIcon.get()) Add(b.object(), "BoxMoverDTS.handIcon is not set");
        if (!b.upIndicator.get()) Add(b.object(), "BoxMoverDTS.upIndicator is not set");
        if (!CallsMechanism(root_, b,
                            {"MoveBoxNew", "MoveBoxUpDown", "MoveBox", "MoveBoxNewLeftRight"}))
          Add(b.object(),
              "nothing in the level calls one of BoxMoverDTS's moves: give the box a "
              "TouchBinding whose onTouchDown calls MoveBoxNew, MoveBoxUpDown, MoveBox or "
              "MoveBoxNewLeftRight");
        return;
      }
      // Here no binding is asked for, only the component and its rb.
      case LevelType::SimpleWheel: {
        auto wheels = All<SimpleWheelScriptDTS>();
        if (wheels.empty()) return Add(root_, "a SimpleWheel level without a SimpleWheelScriptDTS");
        if (wheels.size() > 1)
          Add(root_, "more than one SimpleWheelScriptDTS: only one is ever used");
        if (!wheels.front()->rb.get())
          Add(wheels.front()->object(), "SimpleWheelScriptDTS.rb is not set");
        return;
      }
    }
  }

  // A platform whose first leg waits for a touch never moves without one.
  void CheckSliders() {
    for (const LeftRightMovementDTS* s : All<LeftRightMovementDTS>())
      if (s->moveWithClick && !CallsMechanism(root_, *s, {"MoveLeft", "MoveRight"}))
        Add(s->object(),
            "LeftRightMovementDTS.moveWithClick is set, but nothing in the level calls its "
            "MoveLeft or MoveRight: give the platform a TouchBinding whose onTouchDown calls one");
  }

  // A touch lands on the binding's own colliders only: without an enabled one it never does.
  void CheckTouchBindings() {
    // The collider must sit on the binding's own object; one on a child does not count.
    ForEachInTree(root_, [&](const Object& o) {
      if (o.GetComponents<TouchBinding>().empty()) return;
      bool collider = false;
      for (const Collider2D* c : o.GetComponents<Collider2D>()) collider |= c->enabled();
      if (!collider)
        Add(o, "a TouchBinding on an object without an enabled collider: the tap can never land");
    });
  }

  // Length and entries are checked apart: with 3 needed, a list of 2 whose second entry is empty
  // gives two problems, one for the length and one for [1]. The needed size is a minimum, and
  // entries beyond it must be set and lie inside the character too.
  void RefList(const Object& at, const char* field, const std::vector<ObjectRef>& list,
               size_t needed) {
    if (list.size() < needed)
      Add(at, std::string("EnemyScriptDTS.") + field + " has " + std::to_string(list.size()) +
                  " entries, needs " + std::to_string(needed));
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].get())
        Add(at, std::string("EnemyScriptDTS.") + field + "[" + std::to_string(i) + "] is not set");
      else if (!InTree(at, list[i].get()))
        Add(at, std::string("EnemyScriptDTS.") + field + "[" + std::to_string(i) +
                    "] is not inside the character");
    }
  }

  void CheckCharacters() {
    int activeEnemies = 0;
    // Looked up once for the whole level: a neck script anywhere in it satisfies every pendulum
    // character.
    bool hasNeck = !All<EnemyNeckCollisionDTS>().empty();
    ForEachInTree(root_, [&](const Object& o) {
      const bool enemy = o.CompareTag("Enemy");
      // Returns from the lambda only: the walk goes on to the next object.
      if (!enemy && !o.CompareTag("Friend")) return;
      // Counted before the script is looked for, because LevelHandlerDTS counts by tag alone.
      if (enemy && ActiveInTree(o)) ++activeEnemies;
      const EnemyScriptDTS* c = o.GetComponent<EnemyScriptDTS>();
      if (!c) {
        Add(o, "tagged \"" + o.tag() + "\" but has no EnemyScriptDTS");
        return;
      }
      // The flag must be the opposite of the Enemy tag, so equal values are the mismatch in both
      // directions.
      if (c->isFriend == enemy)
        Add(o, enemy ? "tagged \"Enemy\" but EnemyScriptDTS.isFriend is set"
                     : "tagged \"Friend\" but EnemyScriptDTS.isFriend is not set");
      // Enemies wear the player's skin and break into that skin's pieces; friends wear skin 0.
      const size_t skins = enemy ? size_t(skinCount_) : 1;
      RefList(o, "skins", c->skins, skins);
      // Each skin needs its own pieces, including skins beyond the required number: with a skin
      // count of 4, an enemy with 6 skins needs 6 broken prefabs and one with 3 still needs 4.
      RefList(o, "brokenPrefabs", c->brokenPrefabs, std::max(skins, c->skins.size()));
      RefList(o, "skins2D", c->skins2D, 1);
      RefList(o, "brokenPrefabs2D", c->brokenPrefabs2D, 1);
      if (!c->enemyMesh.get()) Add(o, "EnemyScriptDTS.enemyMesh is not set");
      if (!c->animatedEyes.get()) Add(o, "EnemyScriptDTS.animatedEyes is not set");
      if (!c->brokenSprite.get()) Add(o, "EnemyScriptDTS.brokenSprite is not set");
      if (c->inPendulum && !hasNeck)
        Add(o, "EnemyScriptDTS.inPendulum is set, but the level has no EnemyNeckCollisionDTS");
    });
    if (activeEnemies == 0)
      Add(root_, "no active object tagged \"Enemy\": the level can never be won");
  }

  const Object& root_;
  const std::string& file_;
  uint32_t mask_;
  int skinCount_;
  std::vector<LevelProblem> problems_;
};

}  // namespace

// Returns 0 when no usable mask is found. The problem list may be null: CheckScene passes one and
// gets the reason once, while CheckLevel passes none, so the same scene fault is not repeated for
// each level.
uint32_t DrawerMask(const CampaignInfo& campaign, std::vector<LevelProblem>* problems) {
  auto report = [&](std::string path, std::string message) {
    if (problems) problems->push_back({campaign.sceneFile, std::move(path), std::move(message)});
  };
  if (campaign.scene.is_null()) return 0;  // the campaign has said why
  std::string where;
  const json* drawer = FindSceneComponent(campaign.scene, "LineDrawerDTS", &where);
  if (!drawer) {
    report("", "no LineDrawerDTS among the scene's objects");
    return 0;
  }
  // Despite the field's name, its set bits are taken as the layers that can be drawn over. The
  // contains test comes first because operator[] on a const json must not be given a missing key.
  const json& mask =
      drawer->contains("cantDrawOverLayer") ? (*drawer)["cantDrawOverLayer"] : json(0);
  // Read as 64-bit first so that a negative number keeps its bits: -1 becomes 0xFFFFFFFF, all 32
  // layers. A value that is no integer counts as 0 and is reported below.
  const uint32_t bits = mask.is_number_integer() ? uint32_t(mask.get<int64_t>()) : 0;
  if (bits == 0)
    report(where + "/cantDrawOverLayer",
           "the line drawer's layer mask is empty: no draw area is found");
  return bits;
}

std::vector<LevelProblem> CheckDtsLevelTree(const Object& root, const std::string& file,
                                            uint32_t drawMask, int skinCount) {
  return TreeChecker(root, file, drawMask, skinCount).Run();
}

}  // namespace ink
