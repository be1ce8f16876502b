/*
 * Turns the running scene into a plain snapshot of positions, masks and limits, and computes
 * strokes from that snapshot. ReadSdLayout comes first; the arch and miss searches then take its
 * masks but still query the live physics world, so the same level must stay placed. SdDragLine
 * turns the resulting points into script text.
 */
#include "game/sd/level_tools/sd_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/player_script_sd.h"

namespace ink {

SdLayout ReadSdLayout() {
  Runtime& rt = Runtime::Get();
  SdLayout layout;
  for (PlayerScriptSD* p : rt.FindObjectsOfType<PlayerScriptSD>())
    if (p->object().CompareTag("Player")) layout.people.push_back(p->transform().position());
  std::sort(layout.people.begin(), layout.people.end(),
            [](const Vec3& a, const Vec3& b) { return a.x < b.x; });
  for (HiveScriptSD* h : rt.FindObjectsOfType<HiveScriptSD>())
    if (h->numberOfBees > 0) layout.hives.push_back(h->transform().position());
  if (const LineDrawerSD* drawer = rt.FindObjectOfType<LineDrawerSD>())
    layout.fingerMask = uint32_t(drawer->cantDrawOverLayer);
  const int obstacles = rt.LayerFromName("ObstacleSD");
  // An unknown layer gives a negative index, which cannot be shifted by; feet may then rest on any
  // layer.
  layout.standMask = obstacles >= 0 ? 1u << obstacles : Physics2D::kAllLayers;
  if (const GameManagerSD* gm = GameManagerSD::instance.get()) {
    // Fractions round up: 40.2 points count as 41.
    layout.ink = int(std::ceil(gm->lineLength));
    // A total of 0 leaves the layout's default countdown in place.
    if (gm->totalTime > 0) layout.countdown = gm->totalTime;
  }
  return layout;
}

float SdFootY(const SdLayout& layout, float x, float from) {
  // The cast reaches 20 units down. From 4, a surface at 1 gives 1.2, and no hit gives 1.
  RaycastHit2D hit = Physics2D::Raycast({x, from}, {0, -1}, 20, layout.standMask);
  return hit ? hit.point.y + kSdFootLift : from - 3;
}

std::vector<Vec2> SdArch(const SdLayout& layout, float left, float right, float top, int count,
                         float roundness) {
  // Both casts start at the height of the top, so it must lie above the ground meant to carry the
  // feet. The divisions below need a count of at least 2 and left different from right.
  const float yl = SdFootY(layout, left, top), yr = SdFootY(layout, right, top);
  const float cx = (left + right) / 2, half = (right - left) / 2;
  std::vector<Vec2> points;
  for (int i = 0; i < count; ++i) {
    // The angle runs from pi down to 0, which orders the points left to right. With 9 points, i =
    // 0 is the left foot, i = 4 the top and i = 8 the right foot.
    const float t = float(M_PI) * (1 - float(i) / float(count - 1));
    const float x = cx + half * std::cos(t);
    // The base slopes from foot to foot: with feet at 0 and 2 it is 1 in the middle, and a full
    // rise still ends exactly at top.
    const float base = yl + (yr - yl) * (x - left) / (right - left);
    // sin(pi) comes out a hair below 0, and a fractional power of it is no number.
    const float rise = std::pow(std::max(0.0f, std::sin(t)), roundness);
    points.push_back({x, base + (top - base) * rise});
  }
  return points;
}

std::string SdNumber(float v) {
  std::ostringstream s;
  const float rounded = std::round(v * 100) / 100;
  s << (rounded == 0 ? 0.0f : rounded);  // never "-0"
  return s.str();
}

std::string SdDragLine(const std::vector<Vec2>& points, double seconds) {
  std::string line = "drag " + SdNumber(float(seconds)) + "s";
  for (const Vec2& p : points) line += "  " + SdNumber(p.x) + " " + SdNumber(p.y);
  return line + "\n";
}

bool SdMissStroke(const SdLayout& layout, float clearance, std::vector<Vec2>* stroke) {
  // Scans a grid half a unit wide in four rows for the free point whose nearest person is farthest
  // away. The strict comparison keeps the first of equal points, so higher rows win ties. With no
  // free point best stays 0, so clearance must be positive for the result to tell. The stroke is
  // written even when the result is false.
  float best = 0;
  Vec2 at;
  for (float y : {2.0f, 1.0f, 0.0f, -1.0f})
    for (float x = -7.5f; x <= 7.5f; x += 0.5f) {
      // The stroke reaches 0.4 to each side, so a radius of 0.7 leaves 0.3 to spare at its ends.
      if (Physics2D::OverlapCircle({x, y}, 0.7f, layout.fingerMask)) continue;
      float nearest = std::numeric_limits<float>::max();
      for (const Vec3& p : layout.people) nearest = std::min(nearest, Distance(p.xy(), {x, y}));
      if (nearest > best) best = nearest, at = {x, y};
    }
  *stroke = {{at.x - 0.4f, at.y}, {at.x + 0.4f, at.y}};
  return best >= clearance;
}

}  // namespace ink
