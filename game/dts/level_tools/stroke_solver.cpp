/*
 * Turns a placed level's draw area into a fixed list of strokes, writes an input script for each
 * and has the shared solver play them. Strokes and candidates keep the same order, so the index of
 * the fastest candidate also finds its stroke. The winner is written out as a script from the same
 * points, mechanism touch and opening that were played. A failure before the search ends it early,
 * with the reason in the report's error.
 */
#include "game/dts/level_tools/stroke_solver.h"

#include <cmath>
#include <sstream>

#include "engine/core/format.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_scripts.h"
#include "game/level_tools/level_session.h"

namespace ink {

namespace {

// At most two decimals and no trailing zeros: 2.456 gives "2.46" and 2.5 stays "2.5".
std::string Num(float v) {
  std::ostringstream s;
  s << std::round(v * 100) / 100;
  return s.str();
}

bool Inside(Vec2 p, Vec2 lo, Vec2 hi) {
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

}  // namespace

std::string Stroke::Describe() const {
  return "centre (" + Num(center.x) + ", " + Num(center.y) + "), length " + Num(length) +
         ", angle " + Num(angle) + (bend == 0 ? ", straight" : ", bend " + Num(bend));
}

std::vector<Stroke> CandidateStrokes(const Area& area, const SolverDef& def) {
  std::vector<Stroke> out;
  const Vec2 lo = area.min + Vec2{def.margin, def.margin};
  const Vec2 hi = area.max - Vec2{def.margin, def.margin};
  // Margins that eat the whole area, or a grid without cells, give an empty list, which SolveLevel
  // reports as an error.
  if (hi.x < lo.x || hi.y < lo.y || def.columns < 1 || def.rows < 1) return out;
  // Centres sit in the middle of equal cells, so one row or column lands on the centre line.
  auto at = [](float a, float b, int i, int n) { return a + (b - a) * (float(i) + 0.5f) / n; };
  std::vector<float> lengths = def.lengths;
  for (float share : def.widthShares) lengths.push_back(share * (hi.x - lo.x));
  for (int r = 0; r < def.rows; ++r) {
    for (int c = 0; c < def.columns; ++c) {
      // With 5 columns between 0 and 10 the centres are 1, 3, 5, 7 and 9.
      const Vec2 centre{at(lo.x, hi.x, c, def.columns), at(lo.y, hi.y, r, def.rows)};
      for (float length : lengths) {
        for (float angle : def.angles) {
          const Vec2 dir = Rotate({1, 0}, angle);
          const Vec2 normal{-dir.y, dir.x};
          for (float bend : def.bends) {
            Stroke s{centre, length, angle, bend, {}};
            // A curve needs at least three points: with two, t is only 0 and 1, where the bend
            // term is zero.
            const int n = bend == 0 ? 2 : std::max(3, def.curvePoints);
            bool fits = true;
            for (int i = 0; i < n && fits; ++i) {
              const float t = float(i) / float(n - 1);
              // A parabola through both ends whose middle sits bend * length off the chord.
              const Vec2 p =
                  centre + dir * ((t - 0.5f) * length) + normal * (4 * t * (1 - t) * bend * length);
              // Testing the points is enough: the area is a rectangle, so a segment between two
              // inside points stays inside.
              fits = Inside(p, lo, hi);
              s.points.push_back(p);
            }
            if (fits) out.push_back(std::move(s));
          }
        }
      }
    }
  }
  return out;
}

std::string StrokeSolutionText(const Stroke& stroke, double seconds,
                               const MechanismTouch& mechanism, const InputScript& prelude,
                               const StrokeScriptDef& def) {
  // The closing wait ends at least a second after the win, in whole seconds: a win at 3.2 gives
  // ceil(4.2), so 5s.
  return "# found by the stroke solver: " + stroke.Describe() + "\n" +
         ScriptText(StrokeScript(stroke.points, mechanism, def, &prelude)) + "wait " +
         Num(float(std::ceil(seconds + 1))) + "s\n";
}

StrokeSolveReport SolveLevel(LevelSession& session, const LevelEntry& level, const SolverDef& def) {
  StrokeSolveReport report;
  report.level = level;
  if (std::string err = session.Place(level); !err.empty()) {
    report.error = err;
    return report;
  }
  // ReadDtsLayout is given no level, so it has to follow Place.
  const DtsLayout layout = ReadDtsLayout();
  if (!layout.hasDrawArea) {
    report.error = "the level has no draw area to draw in";
    return report;
  }
  const std::vector<Stroke> strokes = CandidateStrokes(layout.drawArea, def);
  if (strokes.empty()) {
    report.error = "the draw area is too small for any stroke of the grid";
    return report;
  }
  report.prelude = LevelOpening(session.mode(), session.def().dataDir, level);
  report.mechanism = TouchAfterStroke(layout, report.prelude);
  std::vector<Candidate> candidates;
  for (const Stroke& stroke : strokes)
    candidates.push_back({stroke.Describe(), StrokeScript(stroke.points, report.mechanism,
                                                          def.script, &report.prelude)});
  SolveOptions options;
  options.stopAtFirstWin = def.stopAtFirstWin;
  options.seeds = def.seeds;
  // Assigning through the base replaces only the shared figures; the mechanism and prelude set
  // above survive.
  static_cast<SolveReport&>(report) = SolveByCandidates(session, level, candidates, options);
  if (report.hasWinner) {
    report.fastestStroke = strokes[size_t(report.fastestIndex)];
    report.solutionText = StrokeSolutionText(report.fastestStroke, report.fastestSeconds,
                                             report.mechanism, report.prelude, def.script);
  }
  return report;
}

}  // namespace ink
