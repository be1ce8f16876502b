#pragma once
// On the root of each mode-1 level template: counts its enemies, decides the win, holds the
// level's settings and drives the characters' group reactions.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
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
  void ShowEnemyLaugh();
  void ShowFriendsLaugh();
  void MakeEnemiesScared();
  void ChangeSkin(int n);
};

}  // namespace ink
