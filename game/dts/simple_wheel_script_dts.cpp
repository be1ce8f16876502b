/*
 * On Awake, makes this wheel the shared instance, so a later one replaces an earlier one, and
 * gives its body the fixed light mass.
 */
#include "game/dts/simple_wheel_script_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody_2d.h"

namespace ink {

INK_COMPONENT(SimpleWheelScriptDTS) {}

void SimpleWheelScriptDTS::Awake() {
  instance = this;
  if (!rb) rb = GetComponent<Rigidbody2D>();
  if (Rigidbody2D* body = rb.get())
    body->SetMass(kMass);
  else
    LogError("SimpleWheelScriptDTS on " + object().Path() + ": no Rigidbody2D");
}

}  // namespace ink
