#pragma once
// A bot that looks for winning strokes of its own: straight and bent strokes over a grid of
// centres, lengths and angles inside the draw area, each played in the headless game. The share
// of tried strokes that win is a rough difficulty figure: the lower, the harder to hit.
#include <cstdint>
#include <string>
#include <vector>

#include "game/dts/level_tools/dts_layout.h"
#include "game/level_tools/level_solver.h"

namespace ink {

struct SolverDef {
  int columns = 5;  // stroke centres across the draw area; odd, so one column is the middle
  int rows = 3;     // and up it
  std::vector<float> lengths{1.0f, 2.5f, 4.0f};  // units
  // More lengths, as shares of the draw area's width (less the margins): one stroke across
  // several enemies.
  std::vector<float> widthShares{0.6f, 0.9f};
  std::vector<float> angles{0, 30, -30, 60, -60, 90};  // degrees from the horizontal
  std::vector<float> bends{0, 0.25f, -0.25f};  // the middle's offset as a share of the length
  float margin = 0.3f;                         // units kept clear of the draw area's edge
  int curvePoints = 9;                         // points of a bent stroke
  StrokeScriptDef script;
  bool stopAtFirstWin = false;
  std::vector<uint32_t> seeds;  // a stroke wins when it wins under each; empty: the session's
};

struct Stroke {
  Vec2 center;       // world units
  float length = 0;  // units
  float angle = 0;   // degrees
  float bend = 0;    // share of the length
  std::vector<Vec2> points;
  std::string Describe() const;
};

// Every stroke of the grid that lies wholly inside the area (less the margin), in a fixed
// order: centres row by row, then lengths, angles and bends.
std::vector<Stroke> CandidateStrokes(const Area& area, const SolverDef& def);

// The mode-1 bot's report: the shared figures, and the winning stroke itself.
struct StrokeSolveReport : SolveReport {
  Stroke fastestStroke;      // the winning stroke that won soonest
  MechanismTouch mechanism;  // the tap (or click) that followed each stroke
  InputScript prelude;       // what each stroke followed: the stored solution's opening
};

// Places the level, reads its draw area and mechanism, and plays every stroke of the grid
// after the stored solution's opening.
StrokeSolveReport SolveLevel(LevelSession& session, const LevelEntry& level, const SolverDef& def);

// The winner as a solution file a designer can keep.
std::string StrokeSolutionText(const Stroke& stroke, double seconds,
                               const MechanismTouch& mechanism, const InputScript& prelude,
                               const StrokeScriptDef& def = {});

}  // namespace ink
