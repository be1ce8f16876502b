#include "game/dts/balance_script_dts.h"

#include "engine/core/object.h"

namespace ink {

INK_COMPONENT(BalanceScriptDTS) {}

void BalanceScriptDTS::Start() {
  initialPosition = transform().position();
}

// Only the position is held; the rotation stays with the physics.
void BalanceScriptDTS::Update() {
  transform().SetPosition(initialPosition);
}

}  // namespace ink
