#pragma once
// What mode 3's path planner learns from one play of a level: a prefix (the moves planned so
// far) is played in the real scene, headless; then the creature and its trail are made
// untouchable (no contacts, no beam stops) and the world runs on by itself, frame by frame, so
// the planner sees every hazard, beam and moving piece that will come wherever the creature
// goes next. The Space turns that record into grids the planner asks per frame: where the
// creature's centre cannot go, where it would die, and when a trail point laid at a spot is
// struck.
//
// Game thread only (the probe plays the session's game). Units: world units and frames of the
// headless clock (60 a second), counted from the level's first frame.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_script.h"
#include "game/level_tools/campaign.h"
#include "game/monster/level_tools/monster_world.h"

namespace ink {

class LevelSession;

namespace monster_plan {

inline constexpr long kNever = std::numeric_limits<long>::max() / 4;

// The creature and its trail, with the sizes the planner keeps away from things.
struct Body {
  float creatureRadius = 0.34f;  // the creature's circle
  float trailRadius = 0.09f;     // a trail circle (and what a beam strikes of it)
  float speed = 5.0f / 60.0f;    // units a frame at full deflection
  float solidMargin = 0.03f;     // kept from walls
  float deadlyMargin = 0.07f;    // kept from hurdles, freezing zones and beams (creature)
  float trailMargin = 0.05f;     // kept from hurdles and beams (trail)
  float touchMargin = 0.04f;     // kept from what it must not bump into
};

// Whether bumping into the piece does something.
bool Touchable(PieceKind kind);

struct Probe {
  enum class End { Open, Won, Failed };
  std::string error;    // the level could not be played
  End end = End::Open;  // Won or Failed: the prefix decided the level
  double seconds = 0;   // the time to that decision
  long startFrame = 0;  // the prefix's last frame: frames[0] is the world then
  Vec2 creature;
  bool secondTrail = false;        // a portal was taken: Line_2 grows now
  std::vector<Vec2> line1, line2;  // the trails' points, start first
  std::vector<WorldFrame> frames;  // from startFrame on, the creature untouchable
  std::vector<int> enemies;        // Player::enemies on each of those frames
  std::vector<uint8_t> isTarget;   // GameManager::isTarget on each
  long selfWin = -1;  // the frame the level is won with the creature standing still, or -1

  int EnemiesAt(long frame) const;
  bool TargetAt(long frame) const;
};

// Plays `prefix`; a level it leaves undecided is then watched for `horizonFrames` more.
Probe RunProbe(LevelSession& session, const LevelEntry& level, const InputScript& prefix,
               long horizonFrames);

// The probe's world as grids of `cell` units over the arena. Static pieces are drawn once;
// moving ones, beams that sweep and pieces that come and go are kept per cell as the frames
// they cover. `timing` frames either side of each hazard's time are counted as deadly too,
// so a plan still holds when it starts a little earlier or later.
class Space {
 public:
  Space(const Probe& probe, const Body& body, int timing, float cell = 0.05f);

  bool Inside(Vec2 p) const;
  // The creature's centre cannot be at p on that frame (a wall, or outside the arena).
  bool Blocked(Vec2 p, long frame) const;
  // The creature at p on that frame meets a hurdle, a freezing zone or a beam.
  bool Deadly(Vec2 p, long frame) const;
  // A trail point laid at p on that frame is first struck on the returned frame (>= frame), or
  // kNever.
  long TrailDeath(Vec2 p, long frame) const;
  // The creature at p on that frame bumps into something it can push, flip, break, enter or
  // reach (a target, a switch, thin ice, a portal, a cutter) other than `goal`'s object.
  bool Touches(Vec2 p, long frame, ObjectRef goal) const;
  // The world on that frame (the last one recorded for later frames).
  const WorldFrame& FrameAt(long frame) const;
  bool moving() const { return moving_; }  // anything changes over the frames recorded
  long first() const { return first_; }
  long last() const { return first_ + long(probe_.frames.size()) - 1; }
  const Body& body() const { return body_; }

 private:
  struct Span {
    int from, to;  // frames relative to first_, inclusive; `to` = kOpenEnd: still at the end
  };
  struct Layer {
    std::vector<uint8_t> fixed;             // per cell: covered on every frame
    std::vector<std::vector<Span>> moving;  // per cell: the frames covered
  };
  static constexpr int kOpenEnd = std::numeric_limits<int>::max() / 4;

  int Cell(Vec2 p) const;  // -1 outside
  float TouchReach() const { return body_.creatureRadius + body_.touchMargin; }
  void Draw(Layer& layer, const Shape& shape, float reach, int frame, bool fixed);
  void DrawTouch(const Piece& piece, float reach);
  // Calls visit(cell index) for every cell within `reach` of the shape.
  template <class Visit>
  void ForCellsNear(const Shape& shape, float reach, Visit&& visit) const;
  bool Covered(const Layer& layer, int cell, long frame, int slack) const;

  // What the creature bumps into: still ones by cell, with their objects; moving ones are
  // measured on their frame.
  std::vector<std::vector<Id>> touchFixed_;
  std::vector<uint64_t> touchMoving_;  // keys of the pieces that move or come and go
  const Probe& probe_;
  Body body_;
  int timing_;
  float cell_;
  Vec2 lo_;
  int cols_ = 0, rows_ = 0;
  long first_ = 0;
  bool moving_ = false;
  Layer blocked_, deadly_, trail_;
};

}  // namespace monster_plan
}  // namespace ink
