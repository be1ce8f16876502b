/*
 * Finds the script files stored beside a level and builds or alters scripts as plain command
 * lists, without a running game. The makers return new values, while ShiftScript fills the
 * caller's script and returns a message when the shift cannot be done in full.
 */
#include "game/level_tools/level_scripts.h"

#include <cmath>
#include <filesystem>

#include "engine/core/format.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

constexpr double kFramesPerSecond = 60;  // the headless clock the tools play on

}  // namespace

std::string SolutionFile(const std::string& dataDir, const LevelEntry& level) {
  return SideFile(dataDir, level, "solution");
}

std::string SideFile(const std::string& dataDir, const LevelEntry& level, const std::string& kind) {
  return (fs::path(dataDir) / (level.templateName + "." + kind + ".txt")).string();
}

// Copies commands up to the first that presses, moves, drags, touches or quits, and looks at
// nothing after it. A solution that opens with a drag gives an empty prelude.
InputScript SolutionPrelude(const InputScript& solution) {
  InputScript s;
  s.fileName = solution.fileName;
  for (const ScriptCommand& c : solution.commands) {
    // A tap draws nothing (a one-point line is dropped), so taps that set a slider off stay.
    if (c.kind == ScriptCommandKind::Down || c.kind == ScriptCommandKind::Move ||
        c.kind == ScriptCommandKind::Drag || c.kind == ScriptCommandKind::Touch ||
        c.kind == ScriptCommandKind::Quit)
      break;
    s.commands.push_back(c);
  }
  return s;
}

ScriptCommand WaitSeconds(double seconds) {
  ScriptCommand c;
  c.kind = ScriptCommandKind::Wait;
  c.seconds = seconds;
  return c;
}

ScriptCommand WaitFrames(int frames) {
  ScriptCommand c;
  c.kind = ScriptCommandKind::Wait;
  c.frames = frames;
  return c;
}

InputScript IdleScript(double seconds) {
  InputScript s;
  s.fileName = "idle";
  s.commands.push_back(WaitSeconds(seconds));
  return s;
}

std::string ShiftScript(const InputScript& script, int frames, InputScript& shifted) {
  shifted = script;
  if (frames >= 0) {
    if (frames > 0) shifted.commands.insert(shifted.commands.begin(), WaitFrames(frames));
    return {};
  }
  // Earlier: take the frames off the leading waits, in their own units.
  int owed = -frames;
  // Only waits before the first other command may shrink; a later one would change the gaps inside
  // the play. To start 10 frames early with waits of 0.1 s and then 6 frames, the first gives up 6
  // frames and the second 4, leaving 2.
  size_t i = 0;
  for (; i < shifted.commands.size() && owed > 0; ++i) {
    ScriptCommand& c = shifted.commands[i];
    if (c.kind != ScriptCommandKind::Wait) break;
    // A negative `seconds` marks a wait counted in frames.
    if (c.seconds >= 0) {
      const double take = std::min(c.seconds, owed / kFramesPerSecond);
      c.seconds -= take;
      owed -= int(std::lround(take * kFramesPerSecond));
    } else {
      const int take = std::min(c.frames, owed);
      c.frames -= take;
      owed -= take;
    }
  }
  if (owed > 0)
    return Format("it waits only {0} frames before its first move, so it cannot start {1} early",
                  -frames - owed, -frames);
  return {};
}

}  // namespace ink
