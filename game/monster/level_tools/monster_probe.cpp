/*
 * Plays a level up to the end of a script, then watches the world go on by itself and turns what
 * it saw into a grid that a path search can question. RunProbe fills a Probe with one snapshot per
 * watched frame, beginning at startFrame. Space sorts the recorded pieces into those that stand
 * still and those that change, and draws them into per-cell layers, grown by the body's radius so
 * that a query needs only a point. Queries take frame numbers of the play and subtract the start
 * frame to reach the record. Past its end they go on with the last recorded state.
 */
#include "game/monster/level_tools/monster_probe.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/query_collider.h"
#include "engine/render/line_renderer.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_session.h"
#include "game/monster/circle_prefab.h"
#include "game/monster/draw_line.h"
#include "game/monster/game_manager.h"
#include "game/monster/player.h"

namespace ink::monster_plan {

namespace {

// The arena and a margin round it; the arena's walls close it.
constexpr float kLeft = -9.5f, kRight = 9.5f, kBottom = -5.5f, kTop = 4.5f;

// Switches off both collider kinds on the object and, by recursion, on its whole subtree, since a
// child can carry colliders of its own.
void MakeUntouchable(Object& o) {
  for (Collider2D* c : o.GetComponents<Collider2D>()) c->SetEnabled(false);
  for (QueryCollider* q : o.GetComponents<QueryCollider>()) q->SetEnabled(false);
  for (const ObjectRef& child : o.transform().children())
    if (Object* c = child.get()) MakeUntouchable(*c);
}

// Copies the line's points out, so the probe holds its own list. A missing trail or a trail
// without a line gives an empty list.
std::vector<Vec2> Points(const DrawLine* trail) {
  std::vector<Vec2> out;
  const LineRenderer* line = trail ? trail->line.get() : nullptr;
  if (!line) return out;
  for (int i = 0; i < line->positionCount(); ++i) out.push_back(line->GetPosition(i).xy());
  return out;
}

}  // namespace

// Kinds a leg may aim to bump. Space gives these a touch record instead of drawing them as
// obstacles, so a kind added here must not also have its own case in Space's switch.
bool Touchable(PieceKind kind) {
  switch (kind) {
    case PieceKind::Target:
    case PieceKind::Switch:
    case PieceKind::BreakingIce:
    case PieceKind::Portal:
    case PieceKind::Cutter:
      return true;
    default:
      return false;
  }
}

// Frames outside the record read its nearest end: with startFrame 100 and 50 entries, frame 200
// reads entry 49 and frame 90 reads entry 0.
int Probe::EnemiesAt(long frame) const {
  if (enemies.empty()) return 0;
  return enemies[size_t(std::clamp(frame - startFrame, 0L, long(enemies.size()) - 1))];
}

bool Probe::TargetAt(long frame) const {
  if (isTarget.empty()) return false;
  return isTarget[size_t(std::clamp(frame - startFrame, 0L, long(isTarget.size()) - 1))] != 0;
}

// The callback returns true to play on and false to stop. It goes through two phases: until the
// script is finished it only looks for an early end, then it records the world each time it is
// called.
Probe RunProbe(LevelSession& session, const LevelEntry& level, const InputScript& prefix,
               long horizonFrames) {
  Probe probe;
  long playedAt = -1;     // the frame the prefix was done and the watch began
  bool deciding = false;  // the level is won and winding back: see how it ends
  const std::string err = session.Run(level, prefix, [&](long frame) {
    std::string why;
    const Verdict verdict = session.mode().Watch(session.runner(), why);
    if (verdict == Verdict::Broken) {
      probe.error = why;
      return false;
    }
    probe.seconds = double(frame) * Runner::kHeadlessFrame;
    if (playedAt < 0) {
      if (verdict == Verdict::Won || verdict == Verdict::Failed) {
        probe.end = verdict == Verdict::Won ? Probe::End::Won : Probe::End::Failed;
        return false;
      }
      // Struck: the fail screen comes only after the wind-back, but the play is lost now.
      if (!deciding && GameManager::levelFail) {
        probe.end = Probe::End::Failed;
        return false;
      }
      // Once a win is pending this stays set, so the play runs on past the script's end until the
      // verdict is Won or Failed. The watch never begins in that case, and the horizon does not
      // apply.
      if (verdict == Verdict::WinPending) deciding = true;
      if (deciding || !session.ScriptFinished()) return true;
      Player* creature = Player::instance.get();
      if (!creature) {
        probe.error = "no creature in the level";
        return false;
      }
      // The call goes on to record this same frame below, so entry 0 of every list belongs to
      // startFrame.
      playedAt = frame;
      probe.startFrame = frame;
      probe.creature = creature->transform().position().xy();
      probe.line1 = Points(creature->Trail1());
      probe.line2 = Points(creature->Trail2());
      probe.secondTrail = creature->Trail2() && creature->Trail2()->enabled();
      // From here on the creature and the circles must not set anything off: the record has to
      // show what the world does when nobody bumps it.
      MakeUntouchable(creature->object());
      for (CirclePrefab* circle : session.runner().runtime().FindObjectsOfType<CirclePrefab>())
        MakeUntouchable(circle->object());
    }
    // Looked up afresh on each frame, because the creature may be gone by then; the world is still
    // read without it.
    const Player* creature = Player::instance.get();
    probe.frames.push_back(
        ReadWorld(session.runner().runtime(), creature ? &creature->object() : nullptr));
    probe.enemies.push_back(Player::enemies);
    probe.isTarget.push_back(GameManager::isTarget ? 1 : 0);
    // Keeps the first frame on which the win condition holds with no further steering.
    if (probe.selfWin < 0 && GameManager::isTarget && Player::enemies <= 0) probe.selfWin = frame;
    // The frame that reaches the horizon is recorded before the stop: a horizon of 900 watches
    // offsets 0 to 900.
    return frame - playedAt < horizonFrames;
  });
  if (probe.error.empty() && !err.empty()) probe.error = err;
  return probe;
}

// ---------------------------------------------------------------- space

Space::Space(const Probe& probe, const Body& body, int timing, float cell)
    : probe_(probe), body_(body), timing_(timing), cell_(cell), first_(probe.startFrame) {
  lo_ = {kLeft, kBottom};
  // Rounded up so that a part cell at the edge is still covered. A cell of 0.25 gives 76 columns
  // and 40 rows.
  cols_ = int(std::ceil((kRight - kLeft) / cell_));
  rows_ = int(std::ceil((kTop - kBottom) / cell_));
  const size_t cells = size_t(cols_) * size_t(rows_);
  for (Layer* l : {&blocked_, &deadly_, &trail_}) {
    l->fixed.assign(cells, 0);
    l->moving.assign(cells, {});
  }
  touchFixed_.assign(cells, {});
  if (probe.frames.empty()) return;

  // A piece that stands the same on every recorded frame is drawn once.
  struct Seen {
    Shape shape;
    size_t frames = 0;
    bool same = true;
  };
  std::unordered_map<uint64_t, Seen> seen;
  for (const WorldFrame& f : probe.frames)
    for (const Piece& p : f.pieces) {
      auto [it, fresh] = seen.try_emplace(p.key, Seen{p.shape});
      ++it->second.frames;
      if (!fresh && !(it->second.shape == p.shape)) it->second.same = false;
    }
  auto fixed = [&](const Piece& p) {
    // Being seen on every frame matters as much as keeping its shape: a piece that vanishes or
    // appears midway must go into the timed spans, or it would block for the whole watch.
    const Seen& s = seen.at(p.key);
    return s.same && s.frames == probe.frames.size();
  };

  const float creature = body_.creatureRadius, trail = body_.trailRadius;
  for (size_t i = 0; i < probe.frames.size(); ++i)
    for (const Piece& p : probe.frames[i].pieces) {
      const bool still = fixed(p);
      // A still piece is in frame 0 by definition, so drawing it there is enough.
      if (still && i > 0) continue;
      if (!still) moving_ = true;
      const int frame = int(i);
      switch (p.kind) {
        // Walls stop the creature but do not harm its trail, so they go into one layer only.
        case PieceKind::Solid:
          Draw(blocked_, p.shape, creature + body_.solidMargin, frame, still);
          break;
        case PieceKind::Hurdle:
        case PieceKind::Beam:
          Draw(deadly_, p.shape, creature + body_.deadlyMargin, frame, still);
          Draw(trail_, p.shape, trail + body_.trailMargin, frame, still);
          break;
        case PieceKind::Ice:
          Draw(deadly_, p.shape, creature + body_.deadlyMargin, frame, still);
          break;
        default:
          if (!Touchable(p.kind)) break;
          if (!still) {
            // Only the key is kept; Touches looks up where the piece stands on the frame asked
            // about.
            if (std::find(touchMoving_.begin(), touchMoving_.end(), p.key) == touchMoving_.end())
              touchMoving_.push_back(p.key);
            break;
          }
          DrawTouch(p, TouchReach());
          break;
      }
    }
  // What is still there on the last frame stays: the record ends, the world does not.
  const int lastFrame = int(probe.frames.size()) - 1;
  for (Layer* l : {&blocked_, &deadly_, &trail_})
    for (std::vector<Span>& spans : l->moving)
      if (!spans.empty() && spans.back().to == lastFrame) spans.back().to = kOpenEnd;
}

bool Space::Inside(Vec2 p) const {
  return Cell(p) >= 0;
}

// Uses floor rather than a plain cast, which would round a point just left of or below the grid
// into cell 0. Returns -1 outside; the right and top edges count as outside.
int Space::Cell(Vec2 p) const {
  const int x = int(std::floor((p.x - lo_.x) / cell_));
  const int y = int(std::floor((p.y - lo_.y) / cell_));
  if (x < 0 || y < 0 || x >= cols_ || y >= rows_) return -1;
  return y * cols_ + x;
}

template <class Visit>
void Space::ForCellsNear(const Shape& shape, float reach, Visit&& visit) const {
  // A cell counts when any point of it could be within reach: measured from its centre, half
  // a diagonal further.
  const float r = reach + cell_ * 0.7072f;
  const Bounds b = BoundsOf(shape);
  // Clamped to the grid, so a shape wholly outside leaves an empty range and nothing is visited.
  const int x0 = std::max(0, int(std::floor((b.lo.x - r - lo_.x) / cell_)));
  const int x1 = std::min(cols_ - 1, int(std::floor((b.hi.x + r - lo_.x) / cell_)));
  const int y0 = std::max(0, int(std::floor((b.lo.y - r - lo_.y) / cell_)));
  const int y1 = std::min(rows_ - 1, int(std::floor((b.hi.y + r - lo_.y) / cell_)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const Vec2 centre{lo_.x + (float(x) + 0.5f) * cell_, lo_.y + (float(y) + 0.5f) * cell_};
      if (Distance(shape, centre) >= r) continue;
      visit(size_t(y) * size_t(cols_) + size_t(x));
    }
}

// Frames must arrive in ascending order, which keeps each cell's spans sorted and apart, as the
// binary searches need. A cell covered on frames 3, 4, 5 and 9 ends up with the spans 3-5 and 9-9.
void Space::Draw(Layer& layer, const Shape& shape, float reach, int frame, bool fixed) {
  ForCellsNear(shape, reach, [&](size_t c) {
    if (fixed) {
      layer.fixed[c] = 1;
      return;
    }
    std::vector<Span>& spans = layer.moving[c];
    if (!spans.empty() && spans.back().to >= frame - 1)
      spans.back().to = std::max(spans.back().to, frame);
    else
      spans.push_back({frame, frame});
  });
}

// Stores owners rather than a flag, so that Touches can leave out the goal and still notice
// another object reaching into the same cell.
void Space::DrawTouch(const Piece& piece, float reach) {
  ForCellsNear(piece.shape, reach, [&](size_t c) {
    std::vector<Id>& owners = touchFixed_[c];
    if (std::find(owners.begin(), owners.end(), piece.object.id()) == owners.end())
      owners.push_back(piece.object.id());
  });
}

bool Space::Touches(Vec2 p, long frame, ObjectRef goal) const {
  const int cell = Cell(p);
  if (cell < 0) return false;
  for (Id owner : touchFixed_[size_t(cell)])
    if (owner != goal.id()) return true;
  if (touchMoving_.empty()) return false;
  // Measured exactly, without the cell's slack.
  for (const Piece& piece : FrameAt(frame).pieces)
    if (Touchable(piece.kind) && piece.object.id() != goal.id() &&
        std::find(touchMoving_.begin(), touchMoving_.end(), piece.key) != touchMoving_.end() &&
        Distance(piece.shape, p) < TouchReach())
      return true;
  return false;
}

// Finds the first span that, stretched by the slack, has not ended yet, then checks that it has
// begun. With spans 10-20 and 50-60 and slack 8, offset 25 is covered (20 + 8 = 28), while 30 is
// free because the next begins at 42. Outside the grid everything is covered.
bool Space::Covered(const Layer& layer, int cell, long frame, int slack) const {
  if (cell < 0) return true;
  if (layer.fixed[size_t(cell)]) return true;
  const std::vector<Span>& spans = layer.moving[size_t(cell)];
  if (spans.empty()) return false;
  const long rel = frame - first_;
  auto it = std::lower_bound(spans.begin(), spans.end(), rel,
                             [slack](const Span& s, long r) { return long(s.to) + slack < r; });
  return it != spans.end() && long(it->from) - slack <= rel;
}

bool Space::Blocked(Vec2 p, long frame) const {
  return Covered(blocked_, Cell(p), frame, 1);
}

bool Space::Deadly(Vec2 p, long frame) const {
  return Covered(deadly_, Cell(p), frame, timing_);
}

// The first frame, from the given one on, at which a trail point left at p would be hit. With
// start frame 100, timing 8 and a span from offset 50, asking at frame 120 gives 142. Inside a
// stretched span it returns the given frame itself.
long Space::TrailDeath(Vec2 p, long frame) const {
  const int cell = Cell(p);
  if (cell < 0 || trail_.fixed[size_t(cell)]) return frame;
  const std::vector<Span>& spans = trail_.moving[size_t(cell)];
  const long rel = frame - first_;
  const int slack = timing_;
  auto it = std::lower_bound(spans.begin(), spans.end(), rel,
                             [slack](const Span& s, long r) { return long(s.to) + slack < r; });
  if (it == spans.end()) return kNever;
  return first_ + std::max(rel, long(it->from) - slack);
}

const WorldFrame& Space::FrameAt(long frame) const {
  static const WorldFrame kEmpty;
  if (probe_.frames.empty()) return kEmpty;
  // Holding the last snapshot matches the open-ended spans, so moving things to touch and moving
  // hazards both stay where they were last seen.
  const long i = std::clamp(frame - first_, 0L, long(probe_.frames.size()) - 1);
  return probe_.frames[size_t(i)];
}

}  // namespace ink::monster_plan
