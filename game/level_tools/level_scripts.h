#pragma once
// Input scripts as the level tools make and read them: a level's stored solution and its
// opening, waits, and a script moved earlier or later by a few
// frames (a timing margin). Plain functions; any thread.
#include <string>

#include "engine/input/input_script.h"
#include "game/level_tools/campaign.h"

namespace ink {

// Solution files sit beside the levels: data/levels/dts/level_07.solution.txt for the template
// levels/dts/level_07.
std::string SolutionFile(const std::string& dataDir, const LevelEntry& level);
// Another file beside the level's solution: SideFile(dir, level, "miss") is level_07.miss.txt.
std::string SideFile(const std::string& dataDir, const LevelEntry& level, const std::string& kind);

// What a stored solution does before its first touch of the level: the clicks that close a
// screen greeting it (a rating, an offer), waits, and taps (a tap draws nothing). A bot's
// attempts and the gallery start the same way.
InputScript SolutionPrelude(const InputScript& solution);

// A script that only waits: the player does nothing.
InputScript IdleScript(double seconds);
ScriptCommand WaitSeconds(double seconds);
ScriptCommand WaitFrames(int frames);

// The script started `frames` later (a wait before it) or earlier (taken off the waits it
// starts with, frames or seconds at the headless 60 frames a second). "" or why it cannot
// start that early: it begins with less waiting than that.
std::string ShiftScript(const InputScript& script, int frames, InputScript& shifted);

}  // namespace ink
