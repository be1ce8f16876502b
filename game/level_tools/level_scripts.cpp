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

InputScript SolutionPrelude(const InputScript& solution) {
  InputScript s;
  s.fileName = solution.fileName;
  for (const ScriptCommand& c : solution.commands) {
    // A tap draws nothing (a one-point line is dropped), so taps that set a slider off stay.
    if (c.kind == ScriptCommandKind::Down || c.kind == ScriptCommandKind::Move ||
        c.kind == ScriptCommandKind::Drag || c.kind == ScriptCommandKind::Quit)
      break;
    s.commands.push_back(c);
  }
  return s;
}

std::string ScriptText(const InputScript& script) {
  auto num = [](double v) { return Format("{0}", std::round(v * 1000) / 1000); };
  auto duration = [&](const ScriptCommand& c) {
    return c.seconds >= 0 ? num(c.seconds) + "s" : std::to_string(c.frames);
  };
  auto points = [&](const ScriptCommand& c) {
    std::string s = c.screen ? " screen" : "";
    if (c.kind == ScriptCommandKind::Drag) s += " " + duration(c);
    for (Vec2 p : c.points) s += "  " + num(p.x) + " " + num(p.y);
    return s;
  };
  std::string out;
  for (const ScriptCommand& c : script.commands) {
    switch (c.kind) {
      case ScriptCommandKind::Wait:
        out += "wait " + duration(c);
        break;
      case ScriptCommandKind::Down:
        out += "down" + points(c);
        break;
      case ScriptCommandKind::Move:
        out += "move" + points(c);
        break;
      case ScriptCommandKind::Up:
        out += "up";
        break;
      case ScriptCommandKind::Tap:
        out += "tap" + points(c);
        break;
      case ScriptCommandKind::Drag:
        out += "drag" + points(c);
        break;
      case ScriptCommandKind::Click:
        out += "click " + c.name;
        break;
      case ScriptCommandKind::Key:
        out += "key " + c.name;
        break;
      case ScriptCommandKind::KeyDown:
        out += "keydown " + c.name;
        break;
      case ScriptCommandKind::KeyUp:
        out += "keyup " + c.name;
        break;
      case ScriptCommandKind::Axis:
        out += "axis " + c.name + " " + num(c.value);
        break;
      case ScriptCommandKind::Quit:
        out += "quit";
        break;
    }
    out += "\n";
  }
  return out;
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
  size_t i = 0;
  for (; i < shifted.commands.size() && owed > 0; ++i) {
    ScriptCommand& c = shifted.commands[i];
    if (c.kind != ScriptCommandKind::Wait) break;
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
