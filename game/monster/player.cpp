/*
 * Drives the creature from stick to ending. Update stores the stick's deflection and FixedUpdate
 * turns it into velocity, while contacts only change the world or raise the shared GameManager
 * flags isTarget and levelFail. CheckEnding polls those flags, lets the second trail and then the
 * first wind back, and starts the matching look and screen. Isfail and Iscomplete keep that ending
 * from running twice.
 */
#include "game/monster/player.h"

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/joystick.h"
#include "game/monster/draw_line.h"
#include "game/monster/game_controller.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_pieces.h"
#include "game/monster/level_script.h"
#include "game/monster/tutorial_monster.h"
#include "game/monster/ui_manager.h"
#include "game/shell/stroke.h"

namespace ink {

INK_COMPONENT(Player) {}

namespace {

constexpr const char* kPortalExit = "Portal2";
constexpr double kMaskRelease = 1;  // unscaled seconds
constexpr double kScreenDelay = 1;  // game seconds

DrawLine* TrailOn(const ObjectRef& o) {
  Object* object = o.get();
  return object ? object->GetComponent<DrawLine>() : nullptr;
}

// A missing trail or line counts as 0 points, which CheckEnding reads as already wound back.
int PointsOf(const DrawLine* trail) {
  const LineRenderer* line = trail ? trail->line.get() : nullptr;
  return line ? line->positionCount() : 0;
}

void HideTutorial() {
  if (TutorialMonster* tutorial = TutorialMonster::instance.get()) tutorial->HideTutorial();
}

}  // namespace

void Player::Reflect(FieldVisitor& v) {
  v("Line_1", Line_1);
  v("Line_2", Line_2);
  v("PlayerSprits", PlayerSprits);
  v("moveSpeed", moveSpeed);
  v("joystick", joystick);
  v("rb", rb);
  v("sr", sr);
  v("Isfail", Isfail);
  v("Iscomplete", Iscomplete);
  v("horizontalInput", horizontalInput);
  v("verticalInput", verticalInput);
}

DrawLine* Player::Trail1() const {
  return TrailOn(Line_1);
}

DrawLine* Player::Trail2() const {
  return TrailOn(Line_2);
}

// ---------------------------------------------------------------- start

void Player::Awake() {
  // The first creature keeps the place; a later one does not take it over while that reference is
  // set.
  if (!instance) instance = this;
  Isfail = true;
  Iscomplete = true;
}

// The count is static and outlives a creature, so it is set afresh here, to 0 when there is no
// level. The sprite renderer must be fetched before ShowLook, which does nothing without it.
void Player::Start() {
  GameController* controller = GameController::Instance.get();
  LevelScript* level = controller ? controller->currentLvl.get() : nullptr;
  enemies = level ? level->total_enemies : 0;
  rb = GetComponent<Rigidbody2D>();
  sr = GetComponent<SpriteRenderer>();
  ShowLook(0);
  GameManager::canTakeInput = true;
  if (controller) joystick = controller->GetJoystick();
  // The creature may come out from behind a mask; after that it is drawn whole.
  Invoke(
      [this] {
        // Looked up again because this runs a second later, when the renderer may be gone.
        if (SpriteRenderer* s = sr.get()) s->maskInteraction = SpriteMaskInteraction::None;
      },
      kMaskRelease, Clock::Real);
}

// A look missing from the list is logged and the present sprite stays.
void Player::ShowLook(int look) {
  SpriteRenderer* s = sr.get();
  if (!s) return;
  if (look < int(PlayerSprits.size())) {
    s->SetSprite(PlayerSprits[size_t(look)]);
  } else {
    LogWarning(Format("Player on {0}: PlayerSprits has no look {1}", object().Path(), look));
  }
}

// ---------------------------------------------------------------- moving

void Player::Update() {
  ReadInput();
  CheckEnding();
}

void Player::ReadInput() {
  Joystick* stick = joystick.get();
  if (GameManager::canTakeInput && stick) {
    horizontalInput = stick->Horizontal();
    verticalInput = stick->Vertical();
  } else {
    // Without this reset FixedUpdate would go on driving the creature with the last deflection
    // read.
    horizontalInput = verticalInput = 0;
  }
}

// Sets the velocity outright, so the creature stops as soon as the input is zero. At moveSpeed 5 a
// deflection of 0.5 gives 2.5 units a second.
void Player::FixedUpdate() {
  if (Rigidbody2D* body = rb.get())
    body->SetVelocity({moveSpeed * horizontalInput, moveSpeed * verticalInput});
}

// ---------------------------------------------------------------- the ending

void Player::CheckEnding() {
  if (!GameManager::isTarget && !GameManager::levelFail) return;
  DrawLine* first = Trail1();
  DrawLine* second = Trail2();
  // An enabled second trail means a portal was taken. The return below also covers the frame of
  // the handover, so the first trail is looked at on the next frame at the earliest.
  if (second && second->isActiveAndEnabled()) {
    // Back at the portal's exit: the first trail winds back next, from the entrance. (Two
    // points or fewer: a trail decided before it grew never gets down to two.)
    if (PointsOf(second) <= 2) {
      second->SetEnabled(false);
      if (first) first->SetEnabled(true);
    }
    return;
  }
  if (!first || PointsOf(first) > 2) return;

  transform().SetRotation(0);
  if (Rigidbody2D* body = rb.get()) body->SetBodyType(RigidbodyType2D::Kinematic);
  // Failure is tested first, so a level with both flags up before the ending runs is lost.
  // Clearing both members here keeps the success branch from following on a later frame.
  if (GameManager::levelFail && Isfail) {
    if (LineRenderer* line = first->line.get()) stroke::RemoveTrailPoint(*line);
    if (AnimationPlayer* failure = GetComponent<AnimationPlayer>()) failure->SetEnabled(true);
    StartCoroutine(ShowUi("Fail"));
    ShowLook(2);
    Isfail = false;
    Iscomplete = false;
  } else if (Iscomplete) {
    ShowLook(1);
    StartCoroutine(ShowUi("Complete"));
    Iscomplete = false;
    // A won level stays won: a hazard that reaches the creature at its start point now (a
    // beam sweeping over it) does not turn the complete screen into a fail screen.
    Isfail = false;
  }
}

// Takes its text by value: the routine outlives the call, and a reference to the caller's
// temporary would dangle after the wait.
Routine Player::ShowUi(std::string check) {
  Log("showui");
  co_await WaitForSeconds{kScreenDelay};
  // Fetched after the wait, since the screens may have gone in the meantime.
  UiManager* screens = UiManager::Instance.get();
  if (!screens) co_return;
  if (check == "Fail")
    screens->ShowLevelFailMenu();
  else if (check == "Complete")
    screens->ShowLevelCompleteMenu();
}

// ---------------------------------------------------------------- contacts

void Player::OnTriggerEnter2D(const Trigger2D& trigger) {
  Object* other = trigger.other.get();
  if (!other) return;
  if (other->CompareTag("Portal")) {
    EnterPortal();
  } else if (other->CompareTag("ice") || other->CompareTag("Hurdle")) {
    monster::SpawnHazardEffect(transform().position(), &transform());
    GameManager::levelFail = true;
    monster::PlayFailSound();
  }
}

// The exit is looked for before anything changes, so a portal without one leaves the creature and
// its trails as they were. Otherwise the trails swap: the first stops and the second takes the
// exit as its start point. CheckEnding later relies on that swap to pick which one winds back
// first.
void Player::EnterPortal() {
  Object* exit = Runtime::Get().Find(kPortalExit);
  if (!exit) {
    LogError(Format("Player on {0}: a portal without an exit: no object named \"{1}\"",
                    object().Path(), kPortalExit));
    return;
  }
  transform().SetPosition(exit->transform().position());
  if (DrawLine* first = Trail1()) first->SetEnabled(false);
  if (DrawLine* second = Trail2()) {
    second->SetEnabled(true);
    second->start_point = exit->ref();
  }
}

// Targets and hurdles decide the level; buttons, ropes and thin ice only change the scene and play
// goes on. Buttons and ropes without children do nothing.
void Player::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other) return;
  if (other->CompareTag("Target")) {
    ReachTarget(*other);
  } else if (other->CompareTag("Hurdle")) {
    monster::SpawnHazardEffect(transform().position(), &transform());
    GameManager::levelFail = true;
    monster::PlayFailSound();
    monster::Vibrate();
    HideTutorial();
  } else if (other->CompareTag("Button")) {
    if (monster::HasChildren(*other)) {
      monster::ShowAfterLook(*other);
      monster::PlayAfterLookTween(*other);
    }
  } else if (other->CompareTag("Rope")) {
    if (monster::HasChildren(*other)) {
      monster::SpawnHazardEffect(transform().position(), &transform());
      monster::ShowAfterLook(*other);
    }
  } else if (other->CompareTag("BraekingIce")) {
    other->SetActive(false);
  }
}

// Only a target with children lowers the count, but any target raises isTarget, whatever is left:
// with two enemies to go, the first bump leaves 1 and still starts the ending.
void Player::ReachTarget(Object& target) {
  if (monster::HasChildren(target)) {
    --enemies;
    Log(Format("Total_enemies in target = {0}", enemies));
    ShowLook(1);
    // The box is switched off only when the look really changed.
    if (monster::ShowAfterLook(target)) monster::DisableBoxCollider(target);
  }
  GameManager::isTarget = true;
  HideTutorial();
  monster::Vibrate();
  monster::PlayCompleteSound();
}

}  // namespace ink
