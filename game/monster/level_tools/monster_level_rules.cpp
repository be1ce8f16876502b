/*
 * Checks a level tree in one walk that reports faults of single objects and gathers tallies, then
 * judges the tallies once the walk is done. Problems pile up in one list, so a single run shows
 * them together. Only a missing LevelScript ends the check early, because the later steps read its
 * fields.
 */
#include "game/monster/level_tools/monster_level_rules.h"

#include <functional>

#include "engine/anim/animation_player.h"
#include "engine/anim/animator.h"
#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/query_collider.h"
#include "engine/physics/query_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/tween/tween_animation_component.h"
#include "game/level_tools/level_tree.h"
#include "game/monster/level_script.h"
#include "game/monster/second_enemy_destroy.h"

namespace ink {

namespace {

// Compared with the object's whole name. The exit's tag plays no part.
constexpr const char* kPortalExit = "Portal2";
// The layer beams are cast against (Physics::kDefaultLayer).
constexpr int kBeamLayer = 0;

}  // namespace

std::vector<LevelProblem> CheckMonsterLevelTree(const Object& root, const std::string& file,
                                                const std::string& countNote) {
  std::vector<LevelProblem> problems;
  auto problem = [&](const Object& o, std::string message) {
    problems.push_back({file, o.Path(), std::move(message)});
  };

  const LevelScript* script = root.GetComponent<LevelScript>();
  if (!script) {
    problem(root, "no LevelScript on the level's root");
    return problems;
  }
  if (!InTree(root, script->Start_Pos.get()))
    problem(root, "LevelScript.Start_Pos is not set to an object of the level");

  // A target without children raises targets but not countedTargets. The two serve as the upper
  // limit and the expected value when total_enemies is judged below.
  int targets = 0, countedTargets = 0, beamEnemies = 0;
  bool portal = false, portalExit = false;
  ForEachInTree(root, [&](const Object& o) {
    const int children = o.transform().childCount();
    if (o.CompareTag("Target")) {
      ++targets;
      if (children > 0) ++countedTargets;
    }
    // No children is allowed, since a piece may have no looks, and two or more pass. Exactly one
    // means half a pair.
    if ((o.CompareTag("Target") || o.CompareTag("Button") || o.CompareTag("Rope")) && children == 1)
      problem(o, Format("tagged \"{0}\" with one child: its looks are two children, the look "
                        "before and the look after",
                        o.tag()));
    // The tag alone raises the tally, even when the component or its looks are missing, so a
    // broken enemy gives its own problem without also upsetting the totals.
    if (o.CompareTag("EnemyDestroy")) {
      ++beamEnemies;
      const SecondEnemyDestroy* enemy = o.GetComponent<SecondEnemyDestroy>();
      if (!enemy)
        problem(o,
                "tagged \"EnemyDestroy\" but has no SecondEnemyDestroy: a beam cannot knock it "
                "out");
      else if (!InTree(root, enemy->firstChild1.get()) || !InTree(root, enemy->firstChild2.get()))
        problem(o, "SecondEnemyDestroy needs firstChild1 and firstChild2 (its looks) in the level");
    }
    // A hurdle counts as moving when it carries one of these three components itself, whether or
    // not anything is playing.
    if (o.CompareTag("Hurdle") &&
        (o.GetComponent<TweenAnimation>() || o.GetComponent<AnimationPlayer>() ||
         o.GetComponent<Animator>())) {
      const Rigidbody2D* body = o.GetComponent<Rigidbody2D>();
      if (!body || body->bodyType != RigidbodyType2D::Kinematic)
        problem(o,
                "a hurdle that moves needs a kinematic Rigidbody2D: without one a trail that "
                "has come to rest never feels it");
    }
    // Beams are cast against the default layer alone: a mirror or a blocker elsewhere is
    // passed through as if it were not there.
    bool seen = false;
    // Disabled colliders are skipped, so they neither raise a layer problem nor make a mirror
    // count as solid. Each enabled one on a wrong layer gives its own problem. A mirror with such
    // a collider still sets seen, so it is reported for its layer and not as lacking a collider.
    for (const QueryCollider* q : o.GetComponents<QueryCollider>()) {
      if (!q->enabled()) continue;
      seen = true;
      if (o.layer() != kBeamLayer)
        problem(o,
                Format("a beam stopper on layer \"{0}\", but beams are cast against layer "
                       "\"{1}\" only: they pass through it",
                       Runtime::Get().LayerName(o.layer()), Runtime::Get().LayerName(kBeamLayer)));
    }
    if (o.CompareTag("Mirror") && !seen)
      problem(o,
              "tagged \"Mirror\" but has no enabled BoxQueryCollider or CircleQueryCollider: "
              "beams pass through it");
    // Portal and exit can turn up in either order, so they are only matched after the walk.
    portal |= o.CompareTag("Portal");
    portalExit |= o.name() == kPortalExit;
  });

  if (targets == 0) problem(root, "no object tagged \"Target\": the level can never be won");
  // With 3 targets, 2 of them with looks, and 1 beam enemy, a total of 3 agrees (2 + 1). A total
  // of 4 is within reach (3 + 1) but needs a note, and 5 is refused even with one. A negative
  // total is reported here and, without a note, once more as a mismatch.
  if (script->total_enemies < 0)
    problem(root, Format("LevelScript.total_enemies is {0}", script->total_enemies));
  // Targets a cutter reaches count even without looks; a beam's enemies count too.
  if (script->total_enemies > targets + beamEnemies)
    problem(root, Format("LevelScript.total_enemies is {0}, but the level has only {1} targets and "
                         "{2} enemies for a beam: it can never be won",
                         script->total_enemies, targets, beamEnemies));
  else if (script->total_enemies != countedTargets + beamEnemies && countNote.empty())
    problem(root, Format("LevelScript.total_enemies is {0}, but the level holds {1} counted "
                         "targets (with looks) and {2} enemies for a beam: make them agree, or "
                         "say why not in \"{3}\"",
                         script->total_enemies, countedTargets, beamEnemies, kCountNoteKey));
  // An exit without a portal is no problem; only the reverse is reported.
  if (portal && !portalExit)
    problem(root, Format("a portal (tagged \"Portal\") but no object named \"{0}\" to come out of",
                         kPortalExit));
  return problems;
}

}  // namespace ink
