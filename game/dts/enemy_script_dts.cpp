/*
 * Runs one character from its look to its death. Start picks the model and schedules the idle
 * calls; Update frees a hanging body and runs the stall timer, which can fail the level through
 * GameManagerDTS. Contacts set the once latch and lead to KillFriend, KillEnemy or a fall. The two
 * kill methods swap the whole model for a broken one, then report the death: an enemy lowers the
 * level handler's count, a friend fails the level.
 */
#include "game/dts/enemy_script_dts.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/model_renderer.h"
#include "engine/tween/tween_runner.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/camera_shake_dts.h"
#include "game/dts/color_changer_dts.h"
#include "game/dts/enemy_neck_collision_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/simple_wheel_script_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/services/mediation_manager.h"
#include "game/shell/play_sound.h"
#include "game/shell/progress_keys.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(EnemyScriptDTS) {
  t.Method("ChangeSkin", &EnemyScriptDTS::ChangeSkin)
      .Method("ScareEnemy2D", &EnemyScriptDTS::ScareEnemy2D)
      .Method("KillEnemy", &EnemyScriptDTS::KillEnemy)
      .Method("KillFriend", &EnemyScriptDTS::KillFriend)
      .Method("ShowRewardedAd", &EnemyScriptDTS::ShowRewardedAd);
}

namespace {

// Thresholds of the stall rules, in scaled seconds.
constexpr float kSimpleWithWheelWait = 1;
constexpr float kWheelWait = 3;  // strictly exceeded
constexpr float kBoxWait = 4;
constexpr float kSimpleWheelWait = 3;
// Below this squared speed a body counts as resting (units²/s²).
constexpr float kRestingSpeedSquared = 1e-10f;

// A missing body does not count as resting, so the rules that ask this keep waiting. The limit on
// the squared speed stands for a speed of 1e-5 units/s.
bool Resting(const Ref<Rigidbody2D>& rb) {
  Rigidbody2D* body = rb.get();
  return body && body->velocity().LengthSquared() < kRestingSpeedSquared;
}

bool LineResting() {
  LineNewDTS* line = LineNewDTS::instance.get();
  return line && Resting(line->rb);
}

// The neck nearest to the character in the object tree: its own, then its template's, then
// any in the scene, so two hanging characters each watch their own rope.
Object* NearestNeck(Object& character) {
  // Each step up searches that ancestor's subtree, so the first hit lies under the closest
  // ancestor shared with a neck.
  for (Object* o = &character; o;
       o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
    if (auto* neck = o->GetComponentInChildren<EnemyNeckCollisionDTS>()) return &neck->object();
  auto* any = Runtime::Get().FindObjectOfType<EnemyNeckCollisionDTS>();
  return any ? &any->object() : nullptr;
}

}  // namespace

// The private flags dying_ and reportedMissingMechanism_ are left out: they belong to the run, not
// to the data.
void EnemyScriptDTS::Reflect(FieldVisitor& v) {
  v("timeAfterDraw", timeAfterDraw);
  v("once", once);
  v("isFriend", isFriend);
  v("animator", animator);
  v("brokenPrefabs", brokenPrefabs);
  v("brokenPrefabs2D", brokenPrefabs2D);
  v("enemyMesh", enemyMesh);
  v("isKilled", isKilled);
  v("idleSoundTimer", idleSoundTimer);
  v("isKillable", isKillable);
  v("onCollider", onCollider);
  v("friendKilled", friendKilled);
  v("inPendulum", inPendulum);
  v("enemyNeck", enemyNeck);
  v("skins", skins);
  v("skins2D", skins2D);
  v("meshRenderer", meshRenderer);
  v("selectedSkin", selectedSkin);
  v("changeQuorlin", changeQuorlin);
  v("brokenSprite", brokenSprite);
  v("animatedEyes", animatedEyes);
  v("happyFace", happyFace);
  v("worriedFace", worriedFace);
}

void EnemyScriptDTS::DataError(const std::string& what) const {
  LogError(Format("EnemyScriptDTS on {0}: {1}", object().Path(), what));
}

void EnemyScriptDTS::Start() {
  selectedSkin = keys::Read(keys::kSelectedSkin);
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  changeQuorlin = gm && gm->changeQuorlin;
  // changeQuorlin must be set by now, because ChangeSkin branches on it.
  ChangeSkin(isFriend ? 0 : selectedSkin);
  // With the default 5 the calls come at 1, 6 and 11 s and so on.
  if (idleSoundTimer > 0)
    InvokeRepeating([this] { PlayIdleSound(); }, 1, idleSoundTimer, Clock::Game);
  else
    DataError("idleSoundTimer must be at least 1 s; no idle calls");
}

void EnemyScriptDTS::ChangeSkin(int n) {
  // A broken character keeps its pieces: a skin picked during play must not bring it back.
  if (dead()) return;
  // The alternate look has one model, so n is ignored, and animator, meshRenderer and enemyNeck
  // keep what they held.
  if (changeQuorlin) {
    if (skins2D.empty()) return DataError("no alternate-look model (skins2D is empty)");
    for (const ObjectRef& s : skins2D) SetShown(s, false);
    SetShown(skins2D[0], true);
    return;
  }
  // Tested before anything is hidden, so a bad number leaves the current model showing.
  if (n < 0 || n >= int(skins.size()))
    return DataError(Format("no model for skin {0} ({1} skins)", n, skins.size()));
  for (const ObjectRef& s : skins) SetShown(s, false);
  SetShown(skins[size_t(n)], true);
  // Looked up again after the swap, because KillEnemy acts on the shown model through these two
  // references.
  animator = object().GetComponentInChildren<Animator>();
  meshRenderer = object().GetComponentInChildren<ModelRenderer>();
  // A neck found here replaces the one from the data; if none is found, the reference stays as it
  // was.
  if (inPendulum)
    if (Object* neck = NearestNeck(object())) enemyNeck = neck;
  // Holds the saved choice, not n: a friend shown as skin 0 still carries the player's number,
  // which is why KillEnemy tests isFriend before choosing pieces.
  selectedSkin = keys::Read(keys::kSelectedSkin);
}

void EnemyScriptDTS::ScareEnemy2D() {
  SetShown(happyFace, false);
  SetShown(worriedFace, true);
}

void EnemyScriptDTS::PlayIdleSound() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  // The repeating call goes on after drawing starts; it just returns here.
  if (gm && gm->drawStarted) return;
  if (changeQuorlin) {
    PlaySound(&SoundManagerDTS::roosterSound);
    Object* eyes = animatedEyes.get();
    if (!eyes) return DataError("no animatedEyes for the alternate look");
    eyes->SetActive(true);
    // The delayed call runs a second later, when a raw pointer could be stale, so it captures the
    // reference.
    ObjectRef eyesRef = eyes->ref();
    Tweens::DelayedCall(
        kEyesShown, [eyesRef] { SetShown(eyesRef, false); }, true)
        .SetTarget(eyesRef);
    return;
  }
  if (Animator* a = animator.get()) a->SetTrigger("Idle");
  if (SoundManagerDTS* sounds = SoundManagerDTS::instance.get())
    sounds->PlayEnemyIdleSound(selectedSkin);
}

// Only a neck that exists and is inactive releases the body; an empty reference changes nothing.
// The bodyType test keeps the switch from being repeated each frame.
void EnemyScriptDTS::Update() {
  // A hanging character is held while its neck is there, and falls once it is gone.
  if (inPendulum)
    if (Object* neck = enemyNeck.get(); neck && !neck->activeInHierarchy())
      if (auto* body = GetComponent<Rigidbody2D>();
          body && body->bodyType != RigidbodyType2D::Dynamic)
        body->SetBodyType(RigidbodyType2D::Dynamic);
  StallTimer();
}

// Each character runs its own timer. Time is added only while a rule's condition holds and is kept
// when it breaks, so rests add up: in a SimpleWheel level 2 s at rest, a nudge and 1.5 s more pass
// the limit of 3.
void EnemyScriptDTS::StallTimer() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  LevelHandlerDTS* handler = LevelHandlerDTS::instance.get();
  if (!gm || !handler) return;
  // Time counts only between the finished stroke and the level's result, so one character's
  // failure also stops the others once hasFailed is set.
  if (!gm->levelStarted || !gm->hasDrawn || gm->hasFailed || gm->hasCompleted) return;

  const float dt = Time::deltaTime();
  const bool aliveEnemy = !isFriend && !isKilled;
  bool fail = false;
  switch (handler->lt) {
    case LevelType::Simple: {
      // Leaves fail false: a moving or missing line cannot fail the level in this frame, however
      // much time has gathered.
      if (!LineResting()) break;
      timeAfterDraw += dt;
      if (SimpleWheelScriptDTS* wheel = SimpleWheelScriptDTS::instance.get()) {
        // The timer needs only the line at rest, the verdict also the wheel. If the line has
        // rested 2 s while the wheel turned, the level fails on the first frame that finds the
        // wheel resting too.
        fail = Resting(wheel->rb) && timeAfterDraw >= kSimpleWithWheelWait && aliveEnemy;
      } else {
        fail = timeAfterDraw >= handler->waitTime && aliveEnemy;
      }
      break;
    }
    case LevelType::Wheel: {
      WheelScriptDTS* wheel = WheelScriptDTS::instance.get();
      // Returns every frame without failing the level; the flag keeps the error to one log entry.
      if (!wheel) {
        if (!reportedMissingMechanism_) DataError("a Wheel level without a WheelScriptDTS");
        reportedMissingMechanism_ = true;
        return;
      }
      Rigidbody2D* body = wheel->rb.get();
      // An exact test: a wheel that still creeps has not stopped.
      if (wheel->isWheelClicked && body && body->velocity().Length() == 0.0f) timeAfterDraw += dt;
      fail = timeAfterDraw > kWheelWait && !isKilled;
      break;
    }
    case LevelType::Box: {
      BoxMoverDTS* box = BoxMoverDTS::instance.get();
      if (!box) {
        if (!reportedMissingMechanism_) DataError("a Box level without a BoxMoverDTS");
        reportedMissingMechanism_ = true;
        return;
      }
      // Counts while hasMoved is set, whether or not the box is still moving.
      if (box->hasMoved) timeAfterDraw += dt;
      fail = timeAfterDraw >= kBoxWait && !isKilled;
      break;
    }
    case LevelType::SimpleWheel: {
      SimpleWheelScriptDTS* wheel = SimpleWheelScriptDTS::instance.get();
      // Unlike the Simple rule, time is added only while line and wheel rest together.
      if (LineResting() && aliveEnemy && wheel && Resting(wheel->rb)) timeAfterDraw += dt;
      fail = timeAfterDraw >= kSimpleWheelWait && aliveEnemy;
      break;
    }
  }
  if (fail) gm->FailLevelNew(friendKilled);
}

// Both branches share the once latch, so a character starts a death from its own contacts only one
// time. Another character can still call KillEnemy on it directly.
void EnemyScriptDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other) return;
  if (other->CompareTag("Player") || other->CompareTag("Wheel") ||
      other->CompareTag("EnemyKiller")) {
    if (once) return;
    once = true;
    PlaySound(&SoundManagerDTS::enemyKillSound);
    if (isFriend) {
      KillFriend();
    } else if (isKillable) {
      KillEnemy();
    } else {
      // Not killed: it falls instead.
      if (auto* body = GetComponent<Rigidbody2D>())
        body->SetBodyType(RigidbodyType2D::Dynamic);
      else
        object().AddComponent<Rigidbody2D>();
    }
    return;
  }
  // Two enemies that collide each break themselves and the other. Whichever callback comes second
  // finds dying_ or isKilled set, so the pair is counted as two deaths, not four. isKillable is
  // not asked here.
  if ((other->CompareTag("Enemy") || other->CompareTag("Friend")) && !once) {
    once = true;
    GameManagerDTS* gm = GameManagerDTS::instance.get();
    if (isFriend) {
      // On a completed level this also skips the KillEnemy call on the other character below.
      if (gm && gm->hasCompleted) return;
      KillFriend();
    } else {
      KillEnemy();
    }
    if (auto* character = other->GetComponent<EnemyScriptDTS>())
      character->KillEnemy();
    else
      LogWarning(Format("EnemyScriptDTS on {0}: {1} is tagged {2} but is no character",
                        object().Path(), other->Path(), other->tag()));
  }
}

void EnemyScriptDTS::KillEnemy() {
  // Every report of the same death after the first is ignored, so each character counts once.
  if (dead() || dying_) return;
  // Latched before any work, because the steps below can return early on missing data and a repeat
  // must be refused even then.
  dying_ = true;

  // Hiding the neck also makes Update turn a hanging body dynamic.
  if (inPendulum) SetShown(enemyNeck, false);
  bool keptSolid = false;
  if (Animator* a = animator.get()) {
    a->SetTrigger("Die");
    // keptSolid becomes true only with onCollider set and a BoxCollider2D beside the animator;
    // otherwise the mesh is hidden further down.
    if (onCollider) {
      if (auto* box = a->object().GetComponent<BoxCollider2D>()) {
        box->SetEnabled(true);
        keptSolid = true;
      }
    } else {
      a->object().SetActive(false);
    }
  }
  if (GameManagerDTS* gm = GameManagerDTS::instance.get())
    gm->ShowEnemyParticles(transform().position());
  selectedSkin = keys::Read(keys::kSelectedSkin);

  if (changeQuorlin) {
    if (!BreakAlternateLook()) return;
  } else {
    // Friends wear skin 0 and break into it, whoever reports their death.
    const int skin = isFriend ? 0 : selectedSkin;
    // The list needs an entry for each skin number: skin 3 with 3 entries logs an error and
    // returns before the enemy is counted.
    if (skin < 0 || skin >= int(brokenPrefabs.size()))
      return DataError(Format("no broken model for skin {0} ({1} in brokenPrefabs)", skin,
                              brokenPrefabs.size()));
    Object* broken = brokenPrefabs[size_t(skin)].get();
    if (!broken) return DataError("a broken model of brokenPrefabs is missing");
    broken->SetActive(true);
    MoveUnderManager(*broken);
  }

  // A dead model that stays solid stays in sight: what stops the line must be seen.
  if (ModelRenderer* mesh = meshRenderer.get(); mesh && !keptSolid) mesh->object().SetActive(false);
  if (CameraShakeDTS* shake = CameraShakeDTS::instance.get()) shake->ShakeCamera();
  // Only the capsule on the character's own object goes off; a box enabled above stays solid.
  DisableOwnCapsule();
  // A friend broken by a falling character is no enemy death.
  if (!isFriend)
    if (LevelHandlerDTS* handler = LevelHandlerDTS::instance.get()) handler->DecrementEnemies();
  if (ColorChangerDTS* flash = ColorChangerDTS::instance.get()) flash->StartColorChange2();
  Object* mesh = enemyMesh.get();
  if (!mesh) return DataError("no enemyMesh");
  mesh->SetActive(false);
  // From here dead() is true and the stall timer no longer sees a living enemy.
  isKilled = true;
}

// Tests its lists before the first change, so a false result leaves the scene as it was. The
// broken model itself is resolved later, in the delayed call.
bool EnemyScriptDTS::BreakAlternateLook() {
  Object* sprite = brokenSprite.get();
  if (!sprite) {
    DataError("no brokenSprite for the alternate look");
    return false;
  }
  if (skins2D.empty() || brokenPrefabs2D.empty()) {
    DataError("the alternate look needs skins2D and brokenPrefabs2D");
    return false;
  }
  sprite->SetActive(true);
  // A short freeze on the hit, in real time so that it ends while the game stands still.
  Time::SetTimeScale(0);
  // KillEnemy carries on at once, so the count, the shake and the flash are triggered during the
  // freeze, and the models are swapped when it ends. This callback is the one place in the class
  // that sets the time scale back to 1.
  Tweens::DelayedCall(
      kBreakFreeze,
      [this] {
        Time::SetTimeScale(1);
        SetShown(skins2D[0], false);
        if (Object* broken = brokenPrefabs2D[0].get()) {
          broken->SetActive(true);
          MoveUnderManager(*broken);
        } else {
          DataError("brokenPrefabs2D entry 0 is missing");
        }
      },
      true)
      .SetTarget(objectRef());
  return true;
}

void EnemyScriptDTS::KillFriend() {
  // Tests friendKilled alone, not dead(): a friend already broken through KillEnemy by a falling
  // character must still get through here on its own contact and fail the level.
  if (friendKilled) return;
  friendKilled = true;
  Object* mesh = enemyMesh.get();
  if (!mesh) return DataError("no enemyMesh");
  mesh->SetActive(false);
  selectedSkin = keys::Read(keys::kSelectedSkin);

  // Entry 0 of brokenPrefabs is also what KillEnemy shows for a friend, so both paths end with the
  // same pieces.
  const std::vector<ObjectRef>& pieces = changeQuorlin ? brokenPrefabs2D : brokenPrefabs;
  if (pieces.empty() || !pieces[0]) return DataError("no broken model in entry 0");
  if (changeQuorlin) {
    if (skins2D.empty()) return DataError("no alternate-look model (skins2D is empty)");
    SetShown(skins2D[0], false);
  }
  Object& broken = *pieces[0];
  broken.SetActive(true);
  MoveUnderManager(broken);
  DisableOwnCapsule();
  if (ColorChangerDTS* flash = ColorChangerDTS::instance.get()) flash->StartColorChange();
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  // The enemy count is left alone; a friend's death is reported as a failure, and only if the
  // level has not failed already.
  if (gm && !gm->hasFailed) gm->FailLevelNew(true);
}

void EnemyScriptDTS::ShowRewardedAd() {
  // No reward number of its own: the manager's last one decides what the video pays.
  if (MediationManager* ads = MediationManager::instance.get())
    ads->ShowRewardedAd();
  else
    LogWarning("EnemyScriptDTS: no rewarded video broker in this run");
}

// Moved there, the pieces stay whatever happens to the character afterwards.
bool EnemyScriptDTS::MoveUnderManager(Object& broken) {
  // Without a manager the pieces stay under the character. The callers ignore the result, so the
  // death goes on either way.
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (!gm) return false;
  broken.transform().SetParent(&gm->transform(), true);
  return true;
}

void EnemyScriptDTS::DisableOwnCapsule() {
  if (auto* capsule = GetComponent<CapsuleCollider2D>()) capsule->SetEnabled(false);
}

}  // namespace ink
