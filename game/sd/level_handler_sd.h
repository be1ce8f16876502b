#pragma once
// On the root of each mode-2 level template: the level's ink and hint, its registry of hives
// and characters (found on its first frame), and the orders the game manager and the line
// drawer give all of them at once. A new handler comes with every scene load, so the
// vibration allowance starts afresh with each level. Game thread only.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class HiveScriptSD;
class PlayerScriptSD;

class LevelHandlerSD : public Component {
 public:
  static inline Ref<LevelHandlerSD> instance;

  float levelLineLength = 100;                     // ink: points one stroke may place
  std::vector<Ref<HiveScriptSD>> hiveScripts;      // every active hive, found at start
  std::vector<Ref<PlayerScriptSD>> playerScripts;  // every active character, found at start
  ObjectRef hint;                                  // the hint drawing, hidden at first
  int numberOfVibrations = 10;                     // allowance; 9 vibrations at most
  int countdownTime = 0;  // seconds this level's countdown runs; 0 keeps the scene's length

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  // A uniformly random character, alive or not; none when the level has no character.
  ObjectRef GetRandomPlayerTarget();
  // Spends one unit of the allowance; true while some is left.
  bool IsVibrationAvaialble();
  void ShowHint();
  void HideHint();
  void ActivateBees();
  void MakePlayersNonKinematic();
  void StopPlayers();
  void StopLevelBees();
  void TurnOffHiveColliders();
};

}  // namespace ink
