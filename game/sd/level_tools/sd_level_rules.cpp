/*
 * Checks a level's object tree and the campaign's scene data, and returns the problems found as a
 * list instead of stopping at the first. The tree check inspects the handler, then the people,
 * hives and killers; these passes do not depend on each other, so one run can report trouble from
 * several. Inactive characters, hives and killers are passed over, since they take no part in
 * play. The scene check works on the scene's JSON and, when a runtime exists, on its layer names.
 */
#include "game/sd/level_tools/sd_level_rules.h"

#include <cmath>
#include <functional>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "game/level_tools/level_tree.h"
#include "game/sd/bee_controller_sd.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/player_script_sd.h"

namespace ink {

using nlohmann::json;

namespace {

bool HasEnabledCollider(const Object& o) {
  // The search takes in inactive children and tests the collider's own switch, so an enabled
  // collider on an inactive child still counts.
  for (const Collider2D* c : o.GetComponentsInChildren<Collider2D>(true))
    if (c->enabled()) return true;
  return false;
}

class TreeChecker {
 public:
  // Root and file are held by reference and must outlive the checker.
  TreeChecker(const Object& root, const std::string& file) : root_(root), file_(file) {}

  std::vector<LevelProblem> Run() {
    if (const LevelHandlerSD* handler = root_.GetComponent<LevelHandlerSD>()) {
      CheckHandler(*handler);
    } else {
      // Looks deeper to tell a misplaced handler from a missing one. In both cases the handler's
      // own fields go unchecked.
      const auto below = root_.GetComponentsInChildren<LevelHandlerSD>(true);
      Add(root_, below.empty() ? std::string("no LevelHandlerSD on the level's root")
                               : "the LevelHandlerSD sits on " + below.front()->object().Path() +
                                     "; it must be on the level's root");
    }
    CheckPeople();
    CheckHives();
    CheckKillers();
    // The list is moved out, so a checker is good for one run.
    return std::move(problems_);
  }

 private:
  void Add(const Object& at, std::string message) {
    problems_.push_back({file_, at.Path(), std::move(message)});
  }

  void CheckHandler(const LevelHandlerSD& h) {
    // The finite test is needed because NaN compares false with 2 and would slip through. A length
    // of 1.9 is refused, 2 passes.
    if (!std::isfinite(h.levelLineLength) || h.levelLineLength < 2)
      Add(root_, "LevelHandlerSD.levelLineLength is " + std::to_string(h.levelLineLength) +
                     ": a stroke needs ink for at least 2 points");
    if (h.countdownTime < 0)
      Add(root_, "LevelHandlerSD.countdownTime is negative; 0 keeps the scene's countdown");
    const Object* hint = h.hint.get();
    if (!hint)
      Add(root_, "LevelHandlerSD.hint is not set");
    else if (!hint->transform().IsChildOf(root_.transform()))
      Add(root_, "LevelHandlerSD.hint points outside the level");
    else if (hint->activeSelf())
      Add(*hint, "the hint is shown from the start; it must begin hidden");
  }

  void CheckPeople() {
    // Counts active characters that carry the right tag. A level whose sole character is mistagged
    // therefore gets two problems: one on that object and one on the root.
    int tagged = 0;
    for (const PlayerScriptSD* p : root_.GetComponentsInChildren<PlayerScriptSD>(true)) {
      const Object& o = p->object();
      if (!ActiveInTree(o)) continue;
      if (!o.CompareTag("Player")) {
        Add(o, "a PlayerScriptSD on an object tagged \"" + o.tag() +
                   "\": bees look for the tag \"Player\"");
        // The body and collider checks are skipped until the tag is right.
        continue;
      }
      ++tagged;
      // The body must sit on the character itself, while the collider may also sit on a child.
      const Rigidbody2D* body = o.GetComponent<Rigidbody2D>();
      if (!body)
        Add(o, "a character without a Rigidbody2D: it can neither fall nor be pushed");
      else if (body->bodyType != RigidbodyType2D::Kinematic)
        Add(o, "the character's body is not kinematic: it would fall before the stroke");
      if (!HasEnabledCollider(o)) Add(o, "a character without a collider: bees fly through it");
    }
    if (tagged == 0)
      Add(root_,
          "no active character tagged \"Player\" with a PlayerScriptSD: the bees find nobody "
          "to chase and the level is won by waiting");
  }

  void CheckHives() {
    int bees = 0;
    for (const HiveScriptSD* hive : root_.GetComponentsInChildren<HiveScriptSD>(true)) {
      const Object& o = hive->object();
      if (!ActiveInTree(o)) continue;
      if (hive->numberOfBees < 0) Add(o, "HiveScriptSD.numberOfBees is negative");
      // Negative counts are reported but not added, so hives with -3 and 5 bees total 5 and cannot
      // cancel each other out. A hive's bees count here even if its template is missing, which is
      // reported separately.
      if (hive->numberOfBees > 0) bees += hive->numberOfBees;
      // The template is checked even for a hive with 0 bees, and the chain reports the first
      // failing condition alone.
      const Object* bee = hive->beePrefab.prototype.get();
      if (!bee)
        Add(o, "HiveScriptSD.beePrefab is not set: the hive releases nothing");
      else if (!bee->GetComponent<BeeControllerSD>())
        Add(o, "the bee template \"" + hive->beePrefab.name + "\" has no BeeControllerSD");
      else if (!bee->CompareTag("Bee"))
        Add(o, "the bee template \"" + hive->beePrefab.name +
                   "\" is not tagged \"Bee\": a sting would not count");
      // Looks on the hive's own object, the same place HiveScriptSD::Start fetches its box from.
      if (!o.GetComponent<BoxCollider2D>())
        Add(o, "a hive without a BoxCollider2D: ink can be drawn over it");
    }
    if (bees == 0) Add(root_, "no hive with bees: there is nothing to shield anyone from");
  }

  void CheckKillers() {
    ForEachInTree(root_, [&](const Object& o) {
      // A killer's collider may sit on a child, so a tagged parent with a solid child passes.
      if (o.CompareTag("Killer") && ActiveInTree(o) && !HasEnabledCollider(o))
        Add(o, "tagged \"Killer\" but without an enabled collider: it can never kill");
    });
  }

  const Object& root_;
  const std::string& file_;
  std::vector<LevelProblem> problems_;
};

}  // namespace

std::vector<LevelProblem> CheckSdLevelTree(const Object& root, const std::string& file) {
  return TreeChecker(root, file).Run();
}

std::vector<LevelProblem> CheckSdScene(const CampaignInfo& campaign) {
  std::vector<LevelProblem> problems;
  if (campaign.scene.is_null()) return problems;  // the campaign has said why
  std::string where;
  const json* drawer = FindSceneComponent(campaign.scene, "LineDrawerSD", &where);
  if (!drawer) {
    problems.push_back({campaign.sceneFile, "", "no LineDrawerSD among the scene's objects"});
  } else {
    // A missing key is read as 0 and so reported like an empty mask. The type is tested before the
    // number is fetched, because fetching one from a string would throw. A mask stored as -1 is
    // not zero and passes.
    const json mask = drawer->value("cantDrawOverLayer", json(0));
    if (!mask.is_number_integer() || mask.get<int64_t>() == 0)
      problems.push_back({campaign.sceneFile, where + "/cantDrawOverLayer",
                          "the line drawer's finger mask is empty: ink may go anywhere"});
  }
  // Layer names come from the current runtime; without one this check is skipped and the drawer's
  // result still stands.
  const Runtime* rt = Runtime::Current();
  if (rt && rt->LayerFromName("CantDrawOverSD") < 0)
    problems.push_back({"project.json", "/layers",
                        "no layer \"CantDrawOverSD\": finished strokes stay on their layer"});
  return problems;
}

}  // namespace ink
