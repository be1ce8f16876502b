#pragma once
// Scripted input: a line-based timeline of pointer presses, drags, UI clicks, keys, gamepad
// sticks and waits,
// played into an InputState frame by frame. Tests, bots and stored level solutions use it.
// The format and the exact frame each event lands on are in docs/input-scripts.md.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_state.h"

namespace ink {

enum class ScriptCommandKind {
  Wait,        // frames or real seconds
  Down,        // point
  Move,        // point
  Up,          // at the last pointer position
  Tap,         // point: down, then up on the next frame
  Drag,        // polyline over frames or real seconds
  Click,       // name = object path
  Key,         // name: press, then release on the next frame
  KeyDown,     // name
  KeyUp,       // name
  Axis,        // name = gamepad axis, value: set and left so
  Touch,       // name = began, moved or ended; finger; point
  PadDown,     // name = gamepad button, pressed and left so
  PadUp,       // name
  ReleaseAll,  // everything held is let go (as when the window loses focus)
  Quit,
};

struct ScriptCommand {
  ScriptCommandKind kind = ScriptCommandKind::Wait;
  int line = 0;              // 1-based line in the source, for messages
  bool screen = false;       // points are pixels (bottom-left origin) rather than world units
  std::vector<Vec2> points;  // Down, Move, Tap: one; Drag: two or more
  int frames = 0;            // Wait and Drag when counted in frames
  double seconds = -1;       // Wait and Drag when timed; negative when counted in frames
  std::string name;          // Click path, key name or gamepad axis name
  float value = 0;           // Axis: -1..1 (triggers 0..1)
  int button = 0;            // Down, Up: the mouse button (0 is the primary pointer's)
  int64_t finger = 0;        // Touch: the finger's id
};

struct InputScript {
  std::string fileName;
  std::vector<ScriptCommand> commands;
};

// Either a script or one error line "FILE:LINE: message" (or "FILE: message" for a file that
// cannot be read).
struct InputScriptResult {
  std::optional<InputScript> script;
  std::string error;
  bool ok() const { return script.has_value(); }
};

InputScriptResult ParseInputScript(std::string_view text, std::string_view fileName);
InputScriptResult LoadInputScript(const std::string& path);

// Scripts written back as text, one command a line, the way the parser reads them. Numbers are
// rounded to `decimals` places (tidy for people to read), or, with kExactNumbers, written so
// they read back as the very same values (a recording that must replay exactly).
inline constexpr int kExactNumbers = -1;
std::string ScriptLine(const ScriptCommand& command, int decimals = 3);
std::string ScriptText(const InputScript& script, int decimals = 3);

// Plays a script into an InputState. Call Advance once per frame, before
// InputState::BeginFrame(), with that frame's real (unscaled) delta: the script is the player,
// who does not pause when the game's time scale does.
class InputScriptPlayer {
 public:
  using WorldToScreen = std::function<Vec2(Vec2 world)>;  // to pixels, bottom-left origin

  InputScriptPlayer(InputScript script, WorldToScreen worldToScreen);

  void Advance(double realDeltaSeconds, InputState& state);
  bool Finished() const { return next_ >= script_.commands.size(); }
  bool QuitRequested() const { return quitRequested_; }

 private:
  enum class Resume { Now, AtFrame, AtTime };

  // Runs one step of the current command; a step that must wait sets resume_.
  void Step(InputState& state);
  void Finish();  // current command done: move to the next
  void WaitFrames(int frames);
  Vec2 ToScreen(const ScriptCommand& command, Vec2 point);
  Vec2 DragPoint(const ScriptCommand& command, double fraction) const;

  InputScript script_;
  WorldToScreen worldToScreen_;
  size_t next_ = 0;     // index of the current command
  int stage_ = 0;       // progress inside a command that spans frames
  int64_t frame_ = -1;  // index of the frame being played
  double clock_ = 0;    // real seconds, summed deltas
  Resume resume_ = Resume::Now;
  int64_t resumeFrame_ = 0;
  double resumeTime_ = 0;
  double dragStart_ = 0;  // clock at the drag's press
  int dragMoves_ = 0;
  std::vector<float> dragLengths_;  // cumulative arc length at each point of the current drag
  Vec2 pointer_;                    // last pointer position sent, pixels
  bool quitRequested_ = false;
  bool warnedNoCamera_ = false;
};

}  // namespace ink
