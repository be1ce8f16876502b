#include "game/monster/level_tools/monster_planner.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_map>

#include "engine/core/format.h"
#include "game/level_tools/level_session.h"
#include "game/monster/level_tools/joystick_zone.h"

namespace ink::monster_plan {

namespace {

constexpr int kStep = 3;  // frames a move is held
constexpr int kDirections = 16;
constexpr int kPushFrames = 6;   // held into what it bumps, so the bump lands
constexpr int kEnterFrames = 4;  // held on into a portal
// Held into thin ice. It goes at the touch and the creature runs on into where it stood (often
// under the beam it held back), so the run is short and planned as a move.
constexpr int kBreakFrames = 3;
constexpr int kStopFrames = 2;   // each leg ends standing still
constexpr float kReach = 0.05f;  // closer than this to the outline counts as a bump, units
constexpr float kKeyCell = 0.1f;
constexpr long kTimeBucket = 6;  // frames: where things move, arrivals this close are one
// The heuristic counts this much over the straight run: plans come far sooner and are seldom
// much longer than the best.
constexpr float kGreed = 1.5f;
constexpr float kWidthCap = 6;    // a passage wider than this is open ground
constexpr float kSpacing = 0.1f;  // a trail point is laid when the creature is farther
// Units the creature runs on through a cutter it shoves: at least this, and on until the cutter
// is this far short of its aim (it glides the rest), so a long way is one shove, not many.
constexpr float kShoveRun = 0.5f;
constexpr float kShoveShort = -0.1f;
// Kept between the creature's centre and the joystick's base: the real way strays a little.
constexpr float kJoystickMargin = 0.1f;

enum class GoalKind { Touch, Enter, Shove };

struct Goal {
  GoalKind kind = GoalKind::Touch;
  Piece piece;            // as on the probe's first frame
  Vec2 stand;             // Shove: where to stand first
  Vec2 push;              // Shove: which way (unit)
  float run = kShoveRun;  // Shove: units run on after the touch
  std::string what;
};

struct Leg {
  std::vector<Vec2> input;  // the stick on each frame after the prefix
  std::vector<Vec2> path;   // the creature's centre after each of those frames, as planned
  long arrival = 0;         // the frame the goal is met
  bool final = false;       // meeting it is planned to win the level
  Goal goal;
  bool waits = false;  // only waits for the level to be won
  double length = 0, narrowest = kWidthCap, steering = 0;
};

Vec2 Direction(int k) {
  const double a = 2 * 3.14159265358979 * k / kDirections;
  return {float(std::cos(a)), float(std::sin(a))};
}

std::string Where(Vec2 p) {
  return Format("({0}, {1})", std::round(p.x * 10) / 10, std::round(p.y * 10) / 10);
}

const char* KindName(PieceKind k) {
  switch (k) {
    case PieceKind::Target:
      return "target";
    case PieceKind::Switch:
      return "switch";
    case PieceKind::BreakingIce:
      return "thin ice";
    case PieceKind::Portal:
      return "portal";
    case PieceKind::Cutter:
      return "cutter";
    case PieceKind::Hurdle:
      return "hurdle";
    default:
      return "piece";
  }
}

const Piece* FindPiece(const WorldFrame& w, uint64_t key) {
  for (const Piece& p : w.pieces)
    if (p.key == key) return &p;
  return nullptr;
}

// The same piece in another play of the level (keys are that play's): the same kind at the
// same place.
const Piece* Matching(const WorldFrame& w, const Piece& piece, float slack = 0.05f) {
  const Vec2 c = Centre(piece.shape);
  for (const Piece& p : w.pieces)
    if (p.kind == piece.kind && (Centre(p.shape) - c).Length() < slack) return &p;
  return nullptr;
}

// What blocks the view across a passage.
bool Obstacle(PieceKind k) {
  return k != PieceKind::Portal;
}

float Clearance(const WorldFrame& w, Vec2 p, ObjectRef goal) {
  float c = 1e9f;
  for (const Piece& piece : w.pieces)
    if (Obstacle(piece.kind) && !(piece.object == goal && goal))
      c = std::min(c, Distance(piece.shape, p));
  return c;
}

float Side(const WorldFrame& w, Vec2 p, Vec2 n, ObjectRef goal, float cap) {
  float travelled = 0;
  for (int i = 0; i < 64; ++i) {
    const float c = Clearance(w, p + n * travelled, goal);
    if (c < 0.01f) return travelled;
    travelled += c;
    if (travelled >= cap) return cap;
  }
  return travelled;
}

// ---------------------------------------------------------------- one leg

class LegSearch {
 public:
  LegSearch(const Probe& probe, const Space& space, const PlanOptions& options, const Goal& goal,
            const std::vector<JoystickZone>& joystick)
      : probe_(probe),
        space_(space),
        options_(options),
        goal_(goal),
        body_(options.body),
        joystick_(joystick) {}

  struct Node {
    Vec2 p;
    long t;
    long death;  // the first frame a trail point laid on the way is struck
    int parent;
    int move;   // index into the moves, -1 for the start
    int steps;  // frames of the move actually taken
  };

  bool Run(Leg& leg) {
    std::vector<Vec2> moves;
    for (int k = 0; k < kDirections; ++k) moves.push_back(Direction(k));
    if (space_.moving()) moves.push_back({0, 0});  // waiting helps only where things move

    long death = kNever;
    for (const std::vector<Vec2>* line : {&probe_.line1, &probe_.line2})
      for (Vec2 q : *line) death = std::min(death, space_.TrailDeath(q, probe_.startFrame));
    const Vec2 start = probe_.creature;
    const long t0 = probe_.startFrame;
    if (death <= t0) return false;

    std::vector<Node> nodes{{start, t0, death, -1, -1, 0}};
    using Entry = std::pair<float, int>;  // f, node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::unordered_map<uint64_t, long> best;  // key -> earliest frame seen
    open.push({Heuristic(start, t0), 0});
    const long limit = space_.last();
    long expanded = 0;
    while (!open.empty() && expanded < options_.maxExpansions) {
      const int at = open.top().second;
      open.pop();
      ++expanded;
      const Node n = nodes[size_t(at)];
      for (int m = 0; m < int(moves.size()); ++m) {
        const Vec2 d = moves[size_t(m)] * body_.speed;
        Vec2 q = n.p;
        long nodeDeath = n.death;
        bool ok = true, reached = false;
        int steps = 0;
        for (int s = 1; s <= kStep; ++s) {
          q += d;
          const long t = n.t + s;
          steps = s;
          if (!Free(q, t)) {
            ok = false;
            break;
          }
          nodeDeath = std::min(nodeDeath, space_.TrailDeath(q, t));
          if (t >= nodeDeath) {
            ok = false;
            break;
          }
          if (Reached(q, t)) {
            reached = true;
            break;
          }
        }
        const long t = n.t + steps;
        if (!ok || t > limit) continue;
        if (reached) {
          nodes.push_back({q, t, nodeDeath, at, m, steps});
          if (Finish(nodes, int(nodes.size()) - 1, moves, leg)) return true;
          continue;
        }
        const uint64_t key = Key(q, t);
        auto [it, fresh] = best.try_emplace(key, t);
        if (!fresh) {
          if (it->second <= t) continue;
          it->second = t;
        }
        nodes.push_back({q, t, nodeDeath, at, m, steps});
        open.push({float(t - t0) + kGreed * Heuristic(q, t), int(nodes.size()) - 1});
      }
    }
    return false;
  }

 private:
  uint64_t Key(Vec2 p, long t) const {
    const uint64_t x = uint64_t(int64_t(std::floor(p.x / kKeyCell)) + 1000);
    const uint64_t y = uint64_t(int64_t(std::floor(p.y / kKeyCell)) + 1000);
    const uint64_t time = space_.moving() ? uint64_t(t / kTimeBucket) : 0;
    return (x * 4096 + y) * 1048576 + time;
  }

  bool Free(Vec2 q, long t) const {
    return space_.Inside(q) && !space_.Blocked(q, t) && !space_.Deadly(q, t) &&
           !space_.Touches(q, t, goal_.piece.object) && !UnderJoystick(q);
  }

  bool UnderJoystick(Vec2 q) const {
    return std::any_of(joystick_.begin(), joystick_.end(), [q](const JoystickZone& z) {
      return (q - z.centre).Length() < z.radius + kJoystickMargin;
    });
  }

  const Shape* GoalShape(long t) const {
    const Piece* p = FindPiece(space_.FrameAt(t), goal_.piece.key);
    return p ? &p->shape : nullptr;
  }

  float Gap(Vec2 q, long t) const {
    if (goal_.kind == GoalKind::Shove) return (q - goal_.stand).Length();
    const Shape* s = GoalShape(t);
    if (!s) return 1e9f;
    const float d = Distance(*s, q);
    return goal_.kind == GoalKind::Enter ? d - (body_.creatureRadius - kReach)
                                         : d - (body_.creatureRadius + kReach);
  }

  bool Reached(Vec2 q, long t) const {
    return Gap(q, t) <= (goal_.kind == GoalKind::Shove ? 0.08f : 0);
  }

  float Heuristic(Vec2 q, long t) const { return std::max(0.0f, Gap(q, t)) / body_.speed; }

  // The frames after the goal is met: the bump held, the portal entered, the cutter shoved;
  // for the leg that wins, the trail must last until then and the wind-back meet nothing.
  bool Finish(const std::vector<Node>& nodes, int last, const std::vector<Vec2>& moves, Leg& leg) {
    // The planned frames, start first.
    std::vector<int> chain;
    for (int i = last; i > 0; i = nodes[size_t(i)].parent) chain.push_back(i);
    std::reverse(chain.begin(), chain.end());
    std::vector<Vec2> input, path;
    Vec2 p = probe_.creature;
    for (int i : chain) {
      const Vec2 d = moves[size_t(nodes[size_t(i)].move)];
      for (int s = 0; s < nodes[size_t(i)].steps; ++s) {
        p += d * body_.speed;
        input.push_back(d);
        path.push_back(p);
      }
    }
    const Node& end = nodes[size_t(last)];
    long t = end.t;
    long death = end.death;
    Vec2 q = end.p;
    const Shape* shape = GoalShape(t);
    bool final = false;
    if (goal_.kind == GoalKind::Shove) {
      const float gap = (goal_.stand - Centre(goal_.piece.shape)).Length() - body_.creatureRadius -
                        goal_.piece.shape.radius;
      const float touch = std::max(0.0f, gap);
      const int least = int(std::ceil((touch + kShoveRun) / body_.speed));
      const int frames = int(std::ceil((touch + goal_.run) / body_.speed));
      // The short run must be clear; the long one stops before what would stop or hurt it.
      for (int i = 0; i < frames; ++i) {
        const Vec2 next = q + goal_.push * body_.speed;
        const bool clear = space_.Inside(next) && !space_.Blocked(next, t + 1) &&
                           !space_.Deadly(next, t + 1) && !UnderJoystick(next) &&
                           t + 1 < std::min(death, space_.TrailDeath(next, t + 1));
        if (!clear) {
          if (i < least) return false;
          break;
        }
        q = next;
        ++t;
        death = std::min(death, space_.TrailDeath(q, t));
        input.push_back(goal_.push);
        path.push_back(q);
      }
    } else {
      if (!shape) return false;
      const Vec2 towards = (Centre(*shape) - q).Normalized();
      const bool breaks = goal_.piece.kind == PieceKind::BreakingIce;
      const int frames = goal_.kind == GoalKind::Enter ? kEnterFrames
                         : breaks                      ? kBreakFrames
                                                       : kPushFrames;
      for (int i = 0; i < frames; ++i) {
        ++t;
        if (breaks ||
            (goal_.kind == GoalKind::Enter && (Centre(*shape) - q).Length() > body_.speed))
          q += towards * body_.speed;
        if ((breaks && space_.Blocked(q, t)) || space_.Deadly(q, t) || UnderJoystick(q))
          return false;
        death = std::min(death, space_.TrailDeath(q, t));
        if (t >= death) return false;
        input.push_back(towards);
        path.push_back(q);
      }
      if (goal_.piece.kind == PieceKind::Target)
        final = probe_.EnemiesAt(end.t) - (goal_.piece.counted ? 1 : 0) <= 0;
    }
    if (final && !WindBackIsSafe(path, t)) return false;
    leg.input = std::move(input);
    leg.path = std::move(path);
    leg.arrival = end.t;
    leg.final = final;
    leg.goal = goal_;
    return true;
  }

  // After the win the trail winds back a point a frame, pulling the creature along it: after a
  // portal the second trail first, then the first from its end.
  bool WindBackIsSafe(const std::vector<Vec2>& path, long won) const {
    std::vector<Vec2> trail = probe_.secondTrail ? probe_.line2 : probe_.line1;
    Vec2 last = trail.empty() ? probe_.creature : trail.back();
    for (Vec2 p : path)
      if ((p - last).Length() > kSpacing) {
        trail.push_back(p);
        last = p;
      }
    long t = won + 1;
    for (int i = int(trail.size()) - 2; i >= 1; --i, ++t)
      if (space_.Deadly(trail[size_t(i)], t)) return false;
    if (probe_.secondTrail) {
      const std::vector<Vec2>& first = probe_.line1;
      for (int i = int(first.size()) - 1; i >= 1; --i, ++t)
        if (space_.Deadly(first[size_t(i)], t)) return false;
    }
    return true;
  }

  const Probe& probe_;
  const Space& space_;
  const PlanOptions& options_;
  const Goal& goal_;
  const Body& body_;
  const std::vector<JoystickZone>& joystick_;
};

// Where the leg goes and how hard the way is: its length, its narrowest passage and its
// steering index (the sum of ds / width).
void Measure(const Space& space, long start, Leg& leg) {
  leg.length = 0;
  leg.narrowest = kWidthCap;
  leg.steering = 0;
  for (size_t i = 0; i < leg.path.size(); ++i) {
    if (leg.input[i] == Vec2{}) continue;
    const Vec2 from = i == 0 ? leg.path[0] - leg.input[0] * space.body().speed : leg.path[i - 1];
    const float ds = (leg.path[i] - from).Length();
    leg.length += ds;
    if (ds <= 0) continue;
    const Vec2 along = (leg.path[i] - from) / ds;
    const float width =
        std::max(0.01f, PassageWidth(space.FrameAt(start + long(i) + 1), leg.path[i], along,
                                     leg.goal.piece.object, kWidthCap));
    leg.narrowest = std::min(leg.narrowest, double(width));
    leg.steering += ds / width;
  }
}

std::string AxisValue(float v) {
  if (std::fabs(v) < 1e-4f) return "0";
  return Format("{0}", std::round(double(v) * 10000) / 10000);
}

std::string LegText(const Leg& leg) {
  std::string s = "# " + leg.goal.what + "\n";
  Vec2 held{2, 2};
  int run = 0;
  auto flush = [&] {
    if (run > 0) s += Format("wait {0}\n", run);
    run = 0;
  };
  for (Vec2 in : leg.input) {
    if (!(in == held)) {
      flush();
      s += "axis leftx " + AxisValue(in.x) + "\naxis lefty " + AxisValue(in.y) + "\n";
      held = in;
    }
    ++run;
  }
  flush();
  s += Format("axis leftx 0\naxis lefty 0\nwait {0}\n", kStopFrames);
  return s;
}

// Everything worth bumping into from here, as goals.
std::vector<Goal> Goals(const Probe& probe, const Space& space) {
  std::vector<Goal> goals;
  const WorldFrame& now = space.FrameAt(probe.startFrame);
  const Body& body = space.body();
  const bool anyLeft = probe.EnemiesAt(probe.startFrame) > 0;
  std::vector<Id> seen;
  for (const Piece& p : now.pieces) {
    if (!Touchable(p.kind)) continue;
    if (std::find(seen.begin(), seen.end(), p.object.id()) != seen.end()) continue;
    seen.push_back(p.object.id());
    Goal g;
    g.piece = p;
    const std::string at = Where(Centre(p.shape));
    switch (p.kind) {
      case PieceKind::Target:
        // A target without looks counts for nothing: worth it only as the last.
        if (!p.counted && anyLeft) continue;
        g.what = std::string("to the ") + (p.counted ? "target" : "uncounted target") + " at " + at;
        goals.push_back(g);
        break;
      case PieceKind::Switch:
        if (p.spent) continue;
        g.what = "to the switch at " + at;
        goals.push_back(g);
        break;
      case PieceKind::BreakingIce:
        g.what = "to the thin ice at " + at;
        goals.push_back(g);
        break;
      case PieceKind::Portal:
        if (probe.secondTrail) continue;  // one portal a level: its exit trail is the last
        g.kind = GoalKind::Enter;
        g.what = "into the portal at " + at;
        goals.push_back(g);
        break;
      case PieceKind::Cutter: {
        // Shove it at whatever it can cut or reach.
        const Vec2 c = Centre(p.shape);
        for (const Piece& aim : now.pieces) {
          if (aim.kind != PieceKind::Target && aim.kind != PieceKind::Hurdle &&
              aim.kind != PieceKind::Switch)
            continue;
          const Vec2 to = Centre(aim.shape) - c;
          if (to.Length() < 0.5f) continue;
          g.kind = GoalKind::Shove;
          g.push = to.Normalized();
          g.stand = c - g.push * (body.creatureRadius + p.shape.radius + 0.12f);
          g.run = std::max(kShoveRun, Distance(aim.shape, c) - p.shape.radius - kShoveShort);
          if (!space.Inside(g.stand) || space.Blocked(g.stand, probe.startFrame) ||
              space.Deadly(g.stand, probe.startFrame))
            continue;
          g.what = "shove the cutter at " + at + " towards the " + KindName(aim.kind) + " at " +
                   Where(Centre(aim.shape));
          goals.push_back(g);
        }
        break;
      }
      default:
        break;
    }
  }
  return goals;
}

// Whether the bump the leg was for happened in the play that followed it.
bool Happened(const Goal& goal, const Probe& after) {
  if (after.frames.empty()) return false;
  const WorldFrame& now = after.frames.front();
  switch (goal.kind) {
    case GoalKind::Enter:
      return after.secondTrail;
    case GoalKind::Shove:
      return !Matching(now, goal.piece, 0.3f);
    case GoalKind::Touch: {
      const Piece* p = Matching(now, goal.piece);
      if (!p) return true;
      return goal.piece.kind == PieceKind::Switch && p->spent;
    }
  }
  return false;
}

class Search {
 public:
  Search(LevelSession& session, const LevelEntry& level, const PlanOptions& options)
      : session_(session), level_(level), options_(options) {}

  bool From(const std::string& prefix, const Goal* meant, int depth) {
    if (result_.plays >= options_.maxPlays || !result_.error.empty()) return false;
    InputScriptResult parsed = ParseInputScript(prefix, level_.file + " (the bot's plan)");
    if (!parsed.ok()) {
      result_.error = parsed.error;
      return false;
    }
    ++result_.plays;
    Probe probe = RunProbe(session_, level_, *parsed.script, options_.horizonFrames);
    if (!probe.error.empty()) {
      result_.error = probe.error;
      return false;
    }
    if (probe.end == Probe::End::Won) {
      result_.won = true;
      result_.script = *parsed.script;
      result_.seconds = probe.seconds;
      return true;
    }
    if (probe.end == Probe::End::Failed) return false;
    if (meant && !Happened(*meant, probe)) return false;
    // The scene is up: where the joystick stands on each window.
    if (depth == 0 && options_.keepOutOfJoystick) joystick_ = JoystickZonesOnCheckedScreens();
    if (depth >= options_.maxLegs) return false;

    const Space space(probe, options_.body, options_.timing);
    std::vector<Leg> legs;
    if (probe.selfWin >= 0) {
      Leg wait;
      wait.waits = true;
      wait.final = true;
      wait.arrival = probe.selfWin;
      wait.goal.what = "wait for the level to be won";
      wait.input.assign(size_t(std::max(1L, probe.selfWin - probe.startFrame + 10)), Vec2{});
      wait.path.assign(wait.input.size(), probe.creature);
      legs.push_back(wait);
    }
    for (const Goal& goal : Goals(probe, space)) {
      Leg leg;
      if (!LegSearch(probe, space, options_, goal, joystick_).Run(leg)) continue;
      if (probe.selfWin >= 0 && leg.arrival >= probe.selfWin) continue;
      Measure(space, probe.startFrame, leg);
      legs.push_back(std::move(leg));
    }
    std::stable_sort(legs.begin(), legs.end(), [](const Leg& a, const Leg& b) {
      if (a.final != b.final) return a.final;
      return a.arrival < b.arrival;
    });
    if (int(legs.size()) > options_.maxBranch) legs.resize(size_t(options_.maxBranch));
    for (const Leg& leg : legs) {
      route_.push_back(leg);
      if (From(prefix + LegText(leg), leg.waits ? nullptr : &leg.goal, depth + 1)) return true;
      route_.pop_back();
    }
    return false;
  }

  PlanResult Result() {
    if (result_.won) {
      result_.legs = int(route_.size());
      result_.narrowest = kWidthCap;
      for (const Leg& leg : route_) {
        result_.length += leg.length;
        result_.narrowest = std::min(result_.narrowest, leg.narrowest);
        result_.steering += leg.steering;
        result_.route.push_back(leg.goal.what);
      }
    }
    return result_;
  }

 private:
  LevelSession& session_;
  const LevelEntry& level_;
  const PlanOptions& options_;
  PlanResult result_;
  std::vector<Leg> route_;
  std::vector<JoystickZone> joystick_;
};

}  // namespace

float PassageWidth(const WorldFrame& world, Vec2 p, Vec2 direction, ObjectRef goal, float cap) {
  const Vec2 along = direction.Normalized();
  const Vec2 n{-along.y, along.x};
  return Side(world, p, n, goal, cap * 0.5f) + Side(world, p, -n, goal, cap * 0.5f);
}

PlanResult PlanLevel(LevelSession& session, const LevelEntry& level, const InputScript& opening,
                     const PlanOptions& options) {
  Search search(session, level, options);
  search.From(ScriptText(opening, kExactNumbers), nullptr, 0);
  return search.Result();
}

}  // namespace ink::monster_plan
