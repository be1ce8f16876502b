#pragma once
// On the root of each mode-1 level template: counts its enemies, decides the win, holds the
// level's settings and drives the characters' group reactions.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transient.h"
#include "game/dts/level_type.h"

namespace ink {

class LevelHandlerDTS : public Component {
 public:
  static inline Ref<LevelHandlerDTS> instance;

  int enemiesCounter = 0;
  std::vector<ObjectRef> enemies;
  std::vector<ObjectRef> friends;
  ObjectRef drawArea;
  LevelType lt = LevelType::Simple;
  ObjectRef hint;
  int currentLevelNumber = 0;
  int enemiesKilled = 0;
  float waitTime = 0;  // seconds the finished line must rest before a Simple level fails
  bool showTutorial = false;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void DecrementEnemies();
  // The same for a known character: a character reported a second time is not counted again,
  // so a level cannot be won while one of its enemies lives.
  void DecrementEnemies(ObjectRef enemy);
  void ShowEnemyLaugh();
  void ShowFriendsLaugh();
  void MakeEnemiesScared();
  void ChangeSkin(int n);

 private:
  void CountDeath();
  Transient<std::vector<ObjectRef>> counted_;  // characters whose death has been counted
};

}  // namespace ink
