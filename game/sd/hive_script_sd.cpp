/*
 * Clones a bee template around a hive, keeps a reference to each accepted clone, and later passes
 * a stop order to those clones. The list of clones ties the release to the stop: a bee that is not
 * in it gets no order from here. The three orders are also registered by name, and a missing
 * template or controller is logged instead of crashing.
 */
#include "game/sd/hive_script_sd.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "game/sd/bee_controller_sd.h"

namespace ink {

INK_COMPONENT(HiveScriptSD) {
  t.Method("InstantiateBees", &HiveScriptSD::InstantiateBees)
      .Method("TurnOffCollider", &HiveScriptSD::TurnOffCollider)
      .Method("StopBees", &HiveScriptSD::StopBees);
}

void HiveScriptSD::Reflect(FieldVisitor& v) {
  v("numberOfBees", numberOfBees);
  v("beePrefab", beePrefab);
  v("boxCollider", boxCollider);
  v("beeControllers", beeControllers);
}

void HiveScriptSD::Start() {
  // Replaces any reference that was loaded for this field with the box on the hive's own object.
  boxCollider = GetComponent<BoxCollider2D>();
}

void HiveScriptSD::InstantiateBees() {
  Object* prototype = beePrefab.prototype.get();
  if (!prototype) {
    if (numberOfBees > 0)
      LogError(Format("HiveScriptSD on {0}: no bee template; {1} bees stay home", object().Path(),
                      numberOfBees));
    return;
  }
  // A second call adds another numberOfBees clones to the list.
  for (int i = 1; i <= numberOfBees; ++i) {
    // x first, then y: the order the seeded source is drawn in is part of the replay.
    const float x = Random::Range(-0.5f, 0.5f);
    const float y = Random::Range(-0.5f, 0.5f);
    Object& bee = Runtime::Get().Instantiate(*prototype, transform().position(), 0);
    // The parent is set before the local position, so the offset is measured from the hive; it
    // replaces the spawn position.
    bee.transform().SetParent(&transform());
    bee.transform().SetLocalPosition({x, y, 0});
    BeeControllerSD* controller = bee.GetComponent<BeeControllerSD>();
    if (!controller) {
      LogError(Format("HiveScriptSD on {0}: the bee template \"{1}\" has no BeeControllerSD",
                      object().Path(), beePrefab.name));
      Destroy(bee.ref());
      // Later clones would come from the same prototype and fail alike, so one error ends the
      // release.
      return;
    }
    beeControllers.emplace_back(controller);
  }
}

void HiveScriptSD::TurnOffCollider() {
  if (BoxCollider2D* box = boxCollider.get()) box->SetEnabled(false);
}

void HiveScriptSD::StopBees() {
  for (const Ref<BeeControllerSD>& bee : beeControllers)
    if (BeeControllerSD* b = bee.get()) b->StopBee();
}

}  // namespace ink
