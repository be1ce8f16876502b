#include "game/dts/level_tools/stroke_solver.h"

#include <cmath>
#include <sstream>

#include "engine/core/format.h"

namespace ink {

namespace {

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
  if (hi.x < lo.x || hi.y < lo.y || def.columns < 1 || def.rows < 1) return out;
  // Centres sit in the middle of equal cells, so one row or column lands on the centre line.
  auto at = [](float a, float b, int i, int n) { return a + (b - a) * (float(i) + 0.5f) / n; };
  std::vector<float> lengths = def.lengths;
  for (float share : def.widthShares) lengths.push_back(share * (hi.x - lo.x));
  for (int r = 0; r < def.rows; ++r) {
    for (int c = 0; c < def.columns; ++c) {
      const Vec2 centre{at(lo.x, hi.x, c, def.columns), at(lo.y, hi.y, r, def.rows)};
      for (float length : lengths) {
        for (float angle : def.angles) {
          const Vec2 dir = Rotate({1, 0}, angle);
          const Vec2 normal{-dir.y, dir.x};
          for (float bend : def.bends) {
            Stroke s{centre, length, angle, bend, {}};
            const int n = bend == 0 ? 2 : std::max(3, def.curvePoints);
            bool fits = true;
            for (int i = 0; i < n && fits; ++i) {
              const float t = float(i) / float(n - 1);
              // A parabola through both ends whose middle sits bend * length off the chord.
              const Vec2 p =
                  centre + dir * ((t - 0.5f) * length) + normal * (4 * t * (1 - t) * bend * length);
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

std::string SolveReport::Line() const {
  std::string head = level.file + ": ";
  if (!error.empty()) return head + error;
  std::string s =
      head + Format("{0} of {1} strokes win ({2}%)", won, tried, std::round(Share() * 1000) / 10);
  if (hasWinner)
    s += Format("; fastest wins at {0} s: {1}", std::round(fastestSeconds * 100) / 100,
                fastest.Describe());
  else
    s += "; no stroke won";
  return s;
}

std::string SolveReport::SolutionText(const StrokeScriptDef& def) const {
  if (!hasWinner) return {};
  return "# found by the stroke solver: " + fastest.Describe() + "\n" +
         ScriptText(StrokeScript(fastest.points, mechanism, def, &prelude)) + "wait " +
         Num(float(std::ceil(fastestSeconds + 1))) + "s\n";
}

SolveReport SolveLevel(LevelSession& session, const LevelEntry& level, const SolverDef& def) {
  SolveReport report;
  report.level = level;
  if (std::string err = session.Place(level); !err.empty()) {
    report.error = err;
    return report;
  }
  const LevelLayout layout = session.Layout();
  if (!layout.hasDrawArea) {
    report.error = "the level has no draw area to draw in";
    return report;
  }
  const std::vector<Stroke> strokes = CandidateStrokes(layout.drawArea, def);
  if (strokes.empty()) {
    report.error = "the draw area is too small for any stroke of the grid";
    return report;
  }
  report.prelude = LevelPrelude(session.def().dataDir, level);
  report.mechanism = TouchAfterStroke(layout, report.prelude);
  for (const Stroke& stroke : strokes) {
    AttemptResult r = session.Play(
        level, StrokeScript(stroke.points, report.mechanism, def.script, &report.prelude));
    if (!r.error.empty()) {
      report.error = r.error;
      return report;
    }
    ++report.tried;
    if (r.outcome != Outcome::Won) continue;
    ++report.won;
    if (!report.hasWinner || r.seconds < report.fastestSeconds) {
      report.hasWinner = true;
      report.fastest = stroke;
      report.fastestSeconds = r.seconds;
    }
    if (def.stopAtFirstWin) break;
  }
  return report;
}

}  // namespace ink
