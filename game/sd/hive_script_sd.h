#pragma once
// A hive: releases its bees all at once when the countdown begins, keeps the list of the
// bees it made (it only grows), and freezes them all when the level ends. Its own collider
// goes off once the stroke is finished, so the falling line passes through it. Game thread.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class BeeControllerSD;
class BoxCollider2D;

class HiveScriptSD : public Component {
 public:
  int numberOfBees = 0;
  TemplateRef beePrefab;                             // tag "Bee", body, box, BeeControllerSD
  Ref<BoxCollider2D> boxCollider;                    // fetched at start
  std::vector<Ref<BeeControllerSD>> beeControllers;  // in creation order, the dead included

  void Reflect(FieldVisitor& v) override;
  void Start() override;

  // Each bee within half a unit of the hive's centre, in the hive's own units.
  void InstantiateBees();
  void TurnOffCollider();
  void StopBees();
};

}  // namespace ink
