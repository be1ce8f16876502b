/*
 * Builds candidate strokes as lists of points; nothing is drawn or played here. ShieldShapes goes
 * through the runs of neighbours, then the cuts into several runs, then the hive and person pairs,
 * and passes each shape through one filter that drops what is too short or off the screen. Chains
 * also cast rays against the layout's standMask to find what they must hop over, so the level's
 * colliders have to be in the physics world first.
 */
#include "game/sd/level_tools/sd_shield_solver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/physics/physics_system.h"
#include "engine/runner/runner.h"

namespace ink {

namespace {

// The screen a stroke may use on every window: the HUD covers what is higher.
constexpr float kScreenHalfWidth = 8.6f, kScreenTop = 3.3f, kScreenBottom = -4.8f;
constexpr int kMostSweepFrames = 24;
constexpr float kDomeRoundness = 0.35f;
constexpr float kHopClearance = 0.5f;  // units a chain passes above what stands between arches
constexpr float kWallAt = 0.45f;       // share of the way from the person to the hive
constexpr float kWallBend = 0.3f;      // a bent wall's ends come back this share of its length
constexpr float kChainMargin[] = {0.5f, 0.9f};
constexpr float kChainRise[] = {0.7f, 1.2f};
constexpr float kWallLengths[] = {2.5f, 4.0f};

// Both ends are included: four widths from 0.5 to 2.2 come out as 0.5, 1.07, 1.63 and 2.2. A count
// of one gives `from` and avoids a division by zero.
float Spread(int i, int count, float from, float to) {
  return count <= 1 ? from : from + (to - from) * float(i) / float(count - 1);
}

// Testing the points is enough for the segments too, since the screen area is a rectangle and a
// straight line between two inside points stays inside. An empty list passes.
bool OnScreen(const std::vector<Vec2>& points) {
  for (const Vec2& p : points)
    if (std::abs(p.x) > kScreenHalfWidth || p.y > kScreenTop || p.y < kScreenBottom) return false;
  return true;
}

// Neighbouring people treated as one block. Both indices are inclusive, and the bounds cover whole
// bodies, not centres.
struct Run {
  int first = 0, last = 0;  // people, left to right
  float left = 0, right = 0, head = 0;
};

// The bounds start inside out, so the first person replaces all three; `first` must not exceed
// `last`, or those extremes would remain.
Run RunOf(const SdLayout& layout, int first, int last) {
  Run r{first, last, 1e9f, -1e9f, -1e9f};
  for (int i = first; i <= last; ++i) {
    const Vec3& p = layout.people[size_t(i)];
    r.left = std::min(r.left, p.x - kSdPersonHalfWidth);
    r.right = std::max(r.right, p.x + kSdPersonHalfWidth);
    r.head = std::max(r.head, p.y + kSdPersonHalfHeight);
  }
  return r;
}

// Indices become one-based for reading: people 0 to 1 out of 3 give "1-2 of 3", and a single
// person gives "1 of 3".
std::string RunName(const Run& r, size_t people) {
  const std::string who =
      r.first == r.last ? std::to_string(r.first + 1) : Format("{0}-{1}", r.first + 1, r.last + 1);
  return who + " of " + std::to_string(people);
}

// The highest top of what stands between two x, if anything stands there.
float HighestBetween(const SdLayout& layout, float a, float b) {
  float top = -1e9f;
  // Each ray starts at the top of the usable screen and is 10 units long, so it ends at -6.7,
  // below the screen's bottom of -4.8.
  for (float x = std::min(a, b); x <= std::max(a, b); x += 0.2f)
    if (RaycastHit2D hit = Physics2D::Raycast({x, kScreenTop}, {0, -1}, 10, layout.standMask))
      top = std::max(top, hit.point.y);
  return top;
}

// The arches of `runs` in one stroke, left to right, with a hop over anything between them.
std::vector<Vec2> Chain(const SdLayout& layout, const std::vector<Run>& runs, float margin,
                        float rise) {
  std::vector<Vec2> points;
  for (size_t k = 0; k < runs.size(); ++k) {
    float left = runs[k].left - margin, right = runs[k].right + margin;
    // Neighbours share the ground between them: feet never cross.
    if (k > 0) left = std::max(left, (runs[k - 1].right + runs[k].left) / 2);
    // With runs ending at 1 and starting at 2 and a margin of 0.9, this foot would land at 1.9 and
    // the next at 1.1; both are held to the midpoint, 1.5.
    if (k + 1 < runs.size()) right = std::min(right, (runs[k].right + runs[k + 1].left) / 2);
    std::vector<Vec2> arch = SdArch(layout, left, right, runs[k].head + rise);
    if (!points.empty()) {
      const Vec2 from = points.back(), to = arch.front();
      const Vec2 along = to - from;
      // Feet that already meet need no hop, and so short a vector gives no useful direction to
      // cast along.
      if (along.Length() > 0.01f &&
          Physics2D::Raycast(from, along, along.Length(), layout.standMask)) {
        // The stroke goes straight up from the last foot, across, and down to the next one. If no
        // downward ray finds a top, the height stays near -1e9 and OnScreen later rejects the
        // chain.
        const float over = HighestBetween(layout, from.x, to.x) + kHopClearance;
        points.push_back({from.x, over});
        points.push_back({to.x, over});
      }
      // Drops the arch's first point when the stroke already ends there, so shared feet do not
      // leave a doubled point.
      if (Distance(points.back(), to) < 0.01f) arch.erase(arch.begin());
    }
    points.insert(points.end(), arch.begin(), arch.end());
  }
  return points;
}

// Every way of cutting the people into two or more runs of neighbours.
std::vector<std::vector<Run>> Partitions(const SdLayout& layout) {
  // Bit i of `cuts` means a cut after person i. For three people, 1 gives 1 | 2-3, 2 gives 1-2 |
  // 3, and 3 gives 1 | 2 | 3. Counting starts at 1 because 0 would be the single run that plain
  // arches already cover. The n > 1 test must come first, as it keeps the shift count from going
  // negative with no people.
  std::vector<std::vector<Run>> out;
  const int n = int(layout.people.size());
  for (unsigned cuts = 1; n > 1 && cuts < (1u << (n - 1)); ++cuts) {
    std::vector<Run> runs;
    int first = 0;
    for (int i = 0; i < n; ++i)
      if (i == n - 1 || (cuts & (1u << i))) {
        runs.push_back(RunOf(layout, first, i));
        first = i + 1;
      }
    out.push_back(std::move(runs));
  }
  return out;
}

// Each leg leaves out its starting corner, so corners are not doubled: two corners at 4 points a
// leg give 5 points, three corners at 3 give 7. `corners` must not be empty.
std::vector<Vec2> Along(const std::vector<Vec2>& corners, int pointsPerLeg) {
  std::vector<Vec2> out{corners.front()};
  for (size_t i = 1; i < corners.size(); ++i)
    for (int k = 1; k <= pointsPerLeg; ++k)
      out.push_back(Lerp(corners[i - 1], corners[i], float(k) / float(pointsPerLeg)));
  return out;
}

}  // namespace

const char* ShieldKindName(ShieldKind kind, bool plural) {
  switch (kind) {
    case ShieldKind::Arch:
      return plural ? "arches" : "arch";
    case ShieldKind::Dome:
      return plural ? "domes" : "dome";
    case ShieldKind::Chain:
      return plural ? "chains" : "chain";
    case ShieldKind::Wall:
      return plural ? "walls" : "wall";
    case ShieldKind::BentWall:
      return plural ? "bent walls" : "bent wall";
  }
  return "?";
}

// An ink of 10 gives 8 frames, 40 is capped at 24, and 3 is raised to 2.
double ShieldSweepSeconds(int ink) {
  // A point a frame at most: the sweep stops paying before the ink runs dry.
  return double(std::clamp(ink - 2, 2, kMostSweepFrames)) * Runner::kHeadlessFrame;
}

std::vector<ShieldShape> ShieldShapes(const SdLayout& layout, const ShieldGrid& grid) {
  std::vector<ShieldShape> shapes;
  // Shapes that fail are dropped silently, so the result can be shorter than the grid suggests.
  // The size test also stops an empty list, which OnScreen would let through.
  auto add = [&](ShieldKind kind, std::string description, std::vector<Vec2> points) {
    if (points.size() >= 2 && OnScreen(points))
      shapes.push_back({kind, std::move(description), std::move(points)});
  };
  const size_t n = layout.people.size();
  // Three people make 6 runs; with the default 4 by 3 grid and two shapes a size, that is 144
  // candidates before filtering.
  for (int first = 0; first < int(n); ++first)
    for (int last = first; last < int(n); ++last) {
      const Run run = RunOf(layout, first, last);
      for (int w = 0; w < grid.widths; ++w)
        for (int h = 0; h < grid.heights; ++h) {
          const float margin = Spread(w, grid.widths, 0.5f, 2.2f);
          const float rise = Spread(h, grid.heights, 0.5f, 2.4f);
          const std::string size = Format("{0} wider, {1} above", SdNumber(margin), SdNumber(rise));
          add(ShieldKind::Arch, "arch over " + RunName(run, n) + ", " + size,
              SdArch(layout, run.left - margin, run.right + margin, run.head + rise));
          add(ShieldKind::Dome, "dome over " + RunName(run, n) + ", " + size,
              SdArch(layout, run.left - margin, run.right + margin, run.head + rise, 9,
                     kDomeRoundness));
        }
    }
  // Margin and rise go in pairs, not in every combination: 0.5 with 0.7 and 0.9 with 1.2, so each
  // cut yields two candidates.
  for (const std::vector<Run>& runs : Partitions(layout))
    for (size_t s = 0; s < std::size(kChainMargin); ++s) {
      std::string who;
      // Each name is cut at " of", so the parts read like "1-2 | 3" without repeating the total.
      for (const Run& r : runs)
        who += (who.empty() ? "" : " | ") + RunName(r, n).substr(0, RunName(r, n).find(" of"));
      add(ShieldKind::Chain,
          Format("chain over {0}, {1} wider, {2} above", who, SdNumber(kChainMargin[s]),
                 SdNumber(kChainRise[s])),
          Chain(layout, runs, kChainMargin[s], kChainRise[s]));
    }
  for (size_t hive = 0; hive < layout.hives.size(); ++hive)
    for (size_t person = 0; person < n; ++person) {
      const Vec2 p = layout.people[person].xy(), h = layout.hives[hive].xy();
      const Vec2 dir = (h - p).Normalized();
      // A hive exactly on a person gives no direction to put a wall across.
      if (dir == Vec2{}) continue;
      const Vec2 across{dir.y, -dir.x};
      const Vec2 mid = p + (h - p) * kWallAt;
      for (float length : kWallLengths) {
        const std::string where = Format("between hive {0} and person {1}, {2} long", hive + 1,
                                         person + 1, SdNumber(length));
        const Vec2 a = mid - across * (length / 2), b = mid + across * (length / 2);
        add(ShieldKind::Wall, "wall " + where, Along({a, b}, 4));
        // `dir` points at the hive, so subtracting this pulls both ends towards the person while
        // the middle stays put. A length of 4 moves them back 1.2 units.
        const Vec2 back = dir * (kWallBend * length);
        add(ShieldKind::BentWall, "bent wall " + where, Along({a - back, mid, b - back}, 3));
      }
    }
  return shapes;
}

}  // namespace ink
