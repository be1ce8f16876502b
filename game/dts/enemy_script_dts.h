#pragma once
// Every character of a mode-1 level, enemy or friend: its look (the player's skin, or the
// alternate look), its idle calls, how it dies when something touches it, and the stall timer
// that fails a level whose line (or mechanism) has come to rest with enemies still alive.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class Animator;
class ModelRenderer;

class EnemyScriptDTS : public Component {
 public:
  float timeAfterDraw = 0;  // stall timer, scaled seconds; only grows
  bool once = false;        // the first contact that counts has happened
  bool isFriend = false;
  Ref<Animator> animator;                  // of the shown model
  std::vector<ObjectRef> brokenPrefabs;    // one per skin, inactive inside the character
  std::vector<ObjectRef> brokenPrefabs2D;  // alternate look: entry 0
  ObjectRef enemyMesh;                     // hidden on death
  bool isKilled = false;
  int idleSoundTimer = 5;  // seconds between idle calls
  bool isKillable = true;  // false: the line makes it fall instead of killing it
  bool onCollider = true;  // the dead model stays, solid and seen (true), or goes (false)
  bool friendKilled = false;
  bool inPendulum = false;  // hangs by a neck
  ObjectRef enemyNeck;
  std::vector<ObjectRef> skins;    // models by skin number
  std::vector<ObjectRef> skins2D;  // alternate look: entry 0
  Ref<ModelRenderer> meshRenderer;
  int selectedSkin = 0;
  bool changeQuorlin = false;  // alternate look, copied from the game manager at start
  ObjectRef brokenSprite;      // alternate look: shown the moment an enemy breaks
  ObjectRef animatedEyes;      // alternate look: shown for 1 s with each idle call
  ObjectRef happyFace, worriedFace;

  // Real seconds the game stands still when an alternate-look enemy breaks.
  static constexpr double kBreakFreeze = 0.1;
  // Real seconds the alternate look's eyes show with each idle call.
  static constexpr double kEyesShown = 1.0;

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  void ChangeSkin(int n);
  void ScareEnemy2D();
  void KillEnemy();
  void KillFriend();
  void ShowRewardedAd();

  // Dead by any means: a character dies once, however many things report its death.
  bool dead() const { return isKilled || friendKilled; }

 private:
  void PlayIdleSound();
  void StallTimer();
  bool BreakAlternateLook();  // false on missing data
  bool MoveUnderManager(Object& broken);
  void DisableOwnCapsule();
  void DataError(const std::string& what) const;

  bool dying_ = false;                     // KillEnemy has begun; its later calls change nothing
  bool reportedMissingMechanism_ = false;  // a stall rule without its mechanism logs once
};

}  // namespace ink
