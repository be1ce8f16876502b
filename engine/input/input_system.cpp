/*
 * Runs the input state once per frame and gives game code static access to it. BeginFrame lets a
 * script push its events, shows the queue to a recorder if there is one, then has the state apply
 * it. The Input functions read that state through the current runtime.
 */
#include "engine/input/input_system.h"

#include "engine/core/runtime.h"

namespace ink {

InputSystem* InputSystem::Get() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  if (auto* s = rt->GetSystem<InputSystem>()) return s;
  return rt->AddSystem(std::make_unique<InputSystem>(*rt));
}

void InputSystem::PlayScript(InputScript script, InputScriptPlayer::WorldToScreen worldToScreen) {
  player_ = std::make_unique<InputScriptPlayer>(std::move(script), std::move(worldToScreen));
}

void InputSystem::BeginFrame() {
  if (player_) player_->Advance(rt_.time().unscaledDeltaTime, state_);
  state_.SetScreenSize(rt_.screenWidth(), rt_.screenHeight());
  // Must come after the script has pushed and before state_.BeginFrame() empties the queue.
  if (recorder_) recorder_->Frame(state_.Queued(), rt_.screenWidth(), rt_.screenHeight());
  state_.BeginFrame();
}

namespace {
InputState& S() {
  // Needs a current runtime, as Get() returns null without one.
  return InputSystem::Get()->state();
}
}  // namespace

bool Input::GetMouseButtonDown(int b) {
  // Button 0 means the primary pointer, so a first touch also counts as a left click.
  return b == 0 ? S().PointerDown() : S().MouseButtonDown(b);
}
bool Input::GetMouseButton(int b) {
  return b == 0 ? S().PointerHeld() : S().MouseButtonHeld(b);
}
bool Input::GetMouseButtonUp(int b) {
  return b == 0 ? S().PointerUp() : S().MouseButtonUp(b);
}
Vec3 Input::mousePosition() {
  return {S().PointerPosition(), 0};
}
int Input::touchCount() {
  return S().TouchCount();
}
TouchPoint Input::GetTouch(int i) {
  return S().Touch(i);
}
bool Input::GetKeyDown(std::string_view k) {
  return S().KeyDown(k);
}
bool Input::GetKey(std::string_view k) {
  return S().KeyHeld(k);
}
bool Input::GetKeyUp(std::string_view k) {
  return S().KeyUp(k);
}

}  // namespace ink
