/*
 * Releases a wheel on a click that comes after the line is drawn. Awake finds the body and sprite
 * and publishes the instance; WheelClicked checks the game manager, then makes the body dynamic,
 * hides the hint hand, shows the sprite fully and sets the light mass.
 */
#include "game/dts/wheel_script_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"
#include "game/dts/game_manager_dts.h"

namespace ink {

INK_COMPONENT(WheelScriptDTS) {
  t.Method("WheelClicked", &WheelScriptDTS::WheelClicked);
}

void WheelScriptDTS::Awake() {
  instance = this;
  if (!rb) rb = GetComponent<Rigidbody2D>();
  sr = GetComponent<SpriteRenderer>();
}

void WheelScriptDTS::WheelClicked() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  // An early click leaves isWheelClicked false and the body untouched, so a later click can still
  // release the wheel.
  if (!gm || !gm->hasDrawn) return;
  isWheelClicked = true;
  Rigidbody2D* body = rb.get();
  if (body) body->SetBodyType(RigidbodyType2D::Dynamic);
  Log("wheel clicked");
  // Level data errors are reported, and the wheel is still released as far as it can be.
  if (Object* hand = handIcon.get())
    hand->SetActive(false);
  else
    LogError("WheelScriptDTS on " + object().Path() + ": no handIcon");
  if (SpriteRenderer* sprite = sr.get())
    sprite->SetAlpha(1);
  else
    LogError("WheelScriptDTS on " + object().Path() + ": no SpriteRenderer");
  if (body)
    body->SetMass(kReleasedMass);
  else
    LogError("WheelScriptDTS on " + object().Path() + ": no Rigidbody2D");
}

}  // namespace ink
