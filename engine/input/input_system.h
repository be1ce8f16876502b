#pragma once
// Input inside the frame: at the start of each frame an input script (if any) pushes its
// events, then the state is sampled. Game code reads it through Input.
#include <memory>
#include <optional>

#include "engine/core/system.h"
#include "engine/input/input_recorder.h"
#include "engine/input/input_script.h"
#include "engine/input/input_state.h"

namespace ink {

class Runtime;

class InputSystem final : public System {
 public:
  explicit InputSystem(Runtime& rt) : rt_(rt) {}
  static InputSystem* Get();  // of the current runtime; created on first use

  InputState& state() { return state_; }
  // World points of the script become screen pixels through the given converter (the runner
  // passes the main camera's).
  void PlayScript(InputScript script, InputScriptPlayer::WorldToScreen worldToScreen);
  bool scriptFinished() const { return !player_ || player_->Finished(); }
  bool scriptQuitRequested() const { return player_ && player_->QuitRequested(); }
  // Every frame's events go to the recorder too, before they are applied; null stops it.
  void Record(InputRecorder* recorder) { recorder_ = recorder; }

  void BeginFrame() override;

 private:
  Runtime& rt_;
  InputState state_;
  std::unique_ptr<InputScriptPlayer> player_;
  InputRecorder* recorder_ = nullptr;
};

// The primary pointer is mouse button 0 or the first touch; positions are screen pixels,
// bottom-left origin.
struct Input {
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vec3 mousePosition();
  static int touchCount();
  static TouchPoint GetTouch(int index);
  static bool GetKeyDown(std::string_view key);
  static bool GetKey(std::string_view key);
  static bool GetKeyUp(std::string_view key);
};

}  // namespace ink
