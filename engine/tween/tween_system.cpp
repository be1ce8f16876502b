#include "engine/tween/tween_system.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/core/time.h"  // kTimeEpsilon

namespace ink {
namespace {

Color operator+(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
Color operator*(Color c, float s) {
  return {c.r * s, c.g * s, c.b * s, c.a * s};
}

// Interpolates with exact ends, so a tween lands precisely on its target.
template <class T>
T Interpolate(const T& a, const T& b, float k) {
  if (k == 0) return a;
  if (k == 1) return b;
  return Lerp(a, b, k);
}

// Runs a game callback; what it throws is logged, not propagated. False when it threw.
template <class F>
bool Guarded(const char* what, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    LogError(std::string("tween ") + what + " threw: " + e.what());
  } catch (...) {
    LogError(std::string("tween ") + what + " threw");
  }
  return false;
}

void CallBack(const char* what, const std::function<void()>& fn) {
  if (fn) Guarded(what, fn);
}

}  // namespace

float PunchOffset(float k, int vibrato, float elasticity) {
  if (!(k > 0) || k >= 1) return 0;
  // A sine of `vibrato` half-swings under a linearly shrinking envelope; swings to the far
  // side of the rest value are scaled by elasticity.
  float swing = std::sin(k * float(std::max(vibrato, 1)) * kPi);
  if (swing < 0) swing *= Clamp01(elasticity);
  return swing * (1 - k);
}

// ---- tween kinds ----

struct TweenSystem::Tween {
  virtual ~Tween() = default;
  virtual bool Capture() = 0;               // reads the start value; false if that threw
  virtual bool Apply(float eased) = 0;      // eased progress of a start -> end run
  virtual bool ApplyEnd(bool atStart) = 0;  // exactly the start or the end value
  // `k` of the way through a cycle (0..1, linear), run backwards if `reversed`.
  virtual bool ApplyAt(double k, bool reversed) {
    return Apply(Evaluate(def.ease, float(reversed ? 1 - k : k)));
  }

  TweenDef def;
  double delayLeft = 0;  // seconds
  double elapsed = 0;    // seconds into the current cycle
  int completedLoops = 0;
  uint64_t bornInPass = 0;
  uint32_t epoch = 0;    // raised by every restart, so a loop can tell it was restarted
  bool started = false;  // start value captured
  bool finished = false;
  bool killed = false;
};

enum class TweenMode { Lerp, Angle, Punch };

template <Tweenable T>
struct TweenSystem::ValueTween final : TweenSystem::Tween {
  ValueTween(std::function<T()> g, std::function<void(T)> s, T e, TweenMode m)
      : getter(std::move(g)), setter(std::move(s)), end(e), mode(m) {}

  bool Capture() override {
    T start{};
    if (getter && !Guarded("getter", [&] { start = getter(); })) return false;
    T target = end;
    if (mode == TweenMode::Punch) {
      a = b = start;
      return true;
    }
    if constexpr (std::is_same_v<T, float>) {
      if (mode == TweenMode::Angle && !def.relative) target = start + DeltaAngle(start, end);
    }
    if (def.relative) target = start + end;
    a = def.from ? target : start;
    b = def.from ? start : target;
    return true;
  }
  bool Set(const T& v) {
    return !setter || Guarded("setter", [&] { setter(v); });
  }
  bool Apply(float eased) override {
    if (mode == TweenMode::Punch) {
      float o = PunchOffset(eased, vibrato, elasticity);
      return Set(o == 0 ? a : a + end * o);
    }
    return Set(Interpolate(a, b, eased));
  }
  bool ApplyEnd(bool atStart) override { return Set(atStart ? a : b); }

  std::function<T()> getter;
  std::function<void(T)> setter;
  T end;       // target, offset or punch, as given
  T a{}, b{};  // a forward cycle runs a -> b
  TweenMode mode;
  int vibrato = 10;
  float elasticity = 1;
};

struct TweenSystem::CallTween final : TweenSystem::Tween {
  bool Capture() override { return true; }
  bool Apply(float) override { return true; }
  bool ApplyEnd(bool) override { return true; }
};

namespace {

bool TargetAlive(const TweenDef& def) {
  if (!def.targetAlive) return true;
  bool alive = false;
  return Guarded("target check", [&] { alive = def.targetAlive(); }) && alive;
}

}  // namespace

// Plays its children by seeking: every frame each child is put where the timeline says,
// rather than stepped, so restart and yoyo loops of the whole come for free.
struct TweenSystem::SequenceTween final : TweenSystem::Tween {
  struct Entry {
    std::unique_ptr<Tween> tween;
    double at = 0;        // seconds into the sequence where it begins
    double span = 0;      // its delay and all its cycles, seconds
    double lastTau = -1;  // where it was last put; -1: before its beginning
    int firedCycles = 0;  // cycle ends already called back on this pass
    bool dead = false;    // its target went away, or its getter or setter threw
  };

  bool Capture() override { return true; }
  bool Apply(float eased) override {
    Seek(double(eased) * def.duration);
    return true;
  }
  // Seeks in double time: through a float the children would miss their marks by a hair.
  bool ApplyAt(double k, bool reversed) override {
    Seek((reversed ? 1 - k : k) * def.duration);
    return true;
  }
  bool ApplyEnd(bool atStart) override {
    if (atStart) {
      Rewind();
    } else {
      Seek(def.duration);
    }
    return true;
  }

  // Every child back to its start and unreached, so the next pass calls everything back.
  void Rewind() {
    const uint32_t myEpoch = epoch;
    for (size_t i = entries.size(); i-- > 0;) {
      Entry& e = entries[i];
      if (e.dead || e.lastTau < 0) continue;
      e.lastTau = -1;
      e.firedCycles = 0;
      if (e.tween->started && !e.tween->ApplyEnd(true)) e.dead = true;
      if (killed || epoch != myEpoch) return;
    }
  }

  void Seek(double t) {
    const uint32_t myEpoch = epoch;
    auto interrupted = [&] { return killed || epoch != myEpoch; };
    // Children not reached any more go back to their start, the latest first, so the
    // earliest one's start is what stays on a shared target.
    for (size_t i = entries.size(); i-- > 0;) {
      Entry& e = entries[i];
      if (e.dead || e.lastTau < 0 || t - e.at >= 0) continue;
      e.lastTau = -1;
      e.firedCycles = 0;
      if (e.tween->started && !e.tween->ApplyEnd(true)) e.dead = true;
      if (interrupted()) return;
    }
    for (Entry& e : entries) {
      double tau = t - e.at;
      if (e.dead || tau < 0) continue;
      tau = std::min(tau, e.span);
      if (tau == e.lastTau) continue;
      Put(e, tau);
      if (interrupted()) return;
    }
  }

  // Puts one child at `tau` seconds into its own span and calls back the cycle ends passed.
  void Put(Entry& e, double tau) {
    const uint32_t myEpoch = epoch;
    auto interrupted = [&] { return killed || epoch != myEpoch; };
    Tween& c = *e.tween;
    if (!TargetAlive(c.def)) {
      e.dead = true;
      return;
    }
    e.lastTau = tau;
    const double u = tau - c.def.delay;
    if (u < 0) {  // inside its delay: at its start if it has one
      e.firedCycles = 0;
      if (c.started && !c.ApplyEnd(true)) e.dead = true;
      return;
    }
    if (!c.started) {
      c.started = true;
      if (!c.Capture()) {
        e.dead = true;
        return;
      }
    }
    const int loops = c.def.loops;
    const double duration = c.def.duration;
    int cycle, done;
    double k;
    if (duration <= kTimeEpsilon || u >= duration * loops - kTimeEpsilon) {
      cycle = loops - 1;
      done = loops;
      k = 1;
    } else {
      cycle = std::min(int(u / duration), loops - 1);
      done = cycle;
      k = u / duration - cycle;
    }
    const bool reversed = c.def.loopType == LoopType::Yoyo && cycle % 2 == 1;
    bool ok =
        k >= 1 ? c.ApplyEnd(reversed) : c.Apply(Evaluate(c.def.ease, float(reversed ? 1 - k : k)));
    if (!ok) {
      e.dead = true;
      return;
    }
    CallBack("onUpdate", c.def.onUpdate);
    if (interrupted()) return;
    if (done < e.firedCycles) e.firedCycles = done;  // the timeline went back
    c.completedLoops = done;
    while (e.firedCycles < done) {
      ++e.firedCycles;
      CallBack("onStepComplete", c.def.onStepComplete);
      if (interrupted()) return;
      if (e.firedCycles == loops) CallBack("onComplete", c.def.onComplete);
      if (interrupted()) return;
    }
  }

  std::vector<Entry> entries;
  double cursor = 0;      // end of everything appended, seconds
  double lastPlaced = 0;  // where the last appended or inserted child begins, for Join
};

// ---- creation ----

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

template <Tweenable T>
TweenHandle TweenSystem::To(Getter<T> getter, Setter<T> setter, T end, const TweenDef& def) {
  return Add(
      std::make_unique<ValueTween<T>>(std::move(getter), std::move(setter), end, TweenMode::Lerp),
      def);
}

template <Tweenable T>
TweenHandle TweenSystem::Punch(Getter<T> getter, Setter<T> setter, T punch, const TweenDef& def,
                               int vibrato, float elasticity) {
  auto t = std::make_unique<ValueTween<T>>(std::move(getter), std::move(setter), punch,
                                           TweenMode::Punch);
  t->vibrato = vibrato;
  t->elasticity = elasticity;
  TweenDef d = def;
  d.from = d.relative = false;
  return Add(std::move(t), d);
}

TweenHandle TweenSystem::Sequence(const TweenDef& def) {
  TweenDef d = def;
  d.duration = 0;  // grows with its children
  d.ease = Ease::Linear;
  d.from = d.relative = false;
  return Add(std::make_unique<SequenceTween>(), d);
}

TweenSystem::SequenceTween* TweenSystem::OpenSequence(TweenHandle h) {
  auto* seq = dynamic_cast<SequenceTween*>(Find(h));
  return seq && !seq->started ? seq : nullptr;
}

bool TweenSystem::Place(TweenHandle sequence, TweenHandle child, double at, bool advanceCursor) {
  SequenceTween* seq = OpenSequence(sequence);
  Tween* c = Find(child);
  if (!seq || !c || c == seq || c->started || c->def.loops < 0) return false;
  SequenceTween::Entry e;
  e.at = std::max(0.0, at);
  e.span = c->def.delay + c->def.duration * c->def.loops;
  // Out of the system's list without dying: it lives on inside the sequence.
  e.tween = tweens_.Remove(child);
  seq->lastPlaced = e.at;
  if (advanceCursor) seq->cursor = e.at + e.span;
  seq->def.duration = std::max(seq->def.duration, e.at + e.span);
  seq->entries.push_back(std::move(e));
  return true;
}

bool TweenSystem::Append(TweenHandle sequence, TweenHandle child) {
  SequenceTween* seq = OpenSequence(sequence);
  return seq && Place(sequence, child, seq->cursor, true);
}

bool TweenSystem::Join(TweenHandle sequence, TweenHandle child) {
  SequenceTween* seq = OpenSequence(sequence);
  if (!seq) return false;
  double at = seq->lastPlaced;
  if (!Place(sequence, child, at, false)) return false;
  seq->cursor = std::max(seq->cursor, seq->entries.back().at + seq->entries.back().span);
  return true;
}

bool TweenSystem::Insert(TweenHandle sequence, double atSeconds, TweenHandle child) {
  return Place(sequence, child, atSeconds, false);
}

bool TweenSystem::AppendInterval(TweenHandle sequence, double seconds) {
  SequenceTween* seq = OpenSequence(sequence);
  if (!seq) return false;
  seq->cursor += std::max(0.0, seconds);
  seq->def.duration = std::max(seq->def.duration, seq->cursor);
  return true;
}

bool TweenSystem::AppendCallback(TweenHandle sequence, std::function<void()> fn) {
  SequenceTween* seq = OpenSequence(sequence);
  if (!seq) return false;
  TweenDef d;
  d.duration = 0;
  d.onComplete = std::move(fn);
  double joinAt = seq->lastPlaced;  // a Join after this still joins the last tween
  bool ok = Place(sequence, Add(std::make_unique<CallTween>(), d), seq->cursor, false);
  seq->lastPlaced = joinAt;
  return ok;
}

template TweenHandle TweenSystem::To<float>(Getter<float>, Setter<float>, float, const TweenDef&);
template TweenHandle TweenSystem::To<Vec2>(Getter<Vec2>, Setter<Vec2>, Vec2, const TweenDef&);
template TweenHandle TweenSystem::To<Vec3>(Getter<Vec3>, Setter<Vec3>, Vec3, const TweenDef&);
template TweenHandle TweenSystem::To<Color>(Getter<Color>, Setter<Color>, Color, const TweenDef&);
template TweenHandle TweenSystem::Punch<float>(Getter<float>, Setter<float>, float, const TweenDef&,
                                               int, float);
template TweenHandle TweenSystem::Punch<Vec2>(Getter<Vec2>, Setter<Vec2>, Vec2, const TweenDef&,
                                              int, float);
template TweenHandle TweenSystem::Punch<Vec3>(Getter<Vec3>, Setter<Vec3>, Vec3, const TweenDef&,
                                              int, float);
template TweenHandle TweenSystem::Punch<Color>(Getter<Color>, Setter<Color>, Color, const TweenDef&,
                                               int, float);

TweenHandle TweenSystem::ToAngle(Getter<float> getter, Setter<float> setter, float endDegrees,
                                 const TweenDef& def) {
  return Add(std::make_unique<ValueTween<float>>(std::move(getter), std::move(setter), endDegrees,
                                                 TweenMode::Angle),
             def);
}

TweenHandle TweenSystem::DelayedCall(double seconds, std::function<void()> fn, bool realTime,
                                     std::function<bool()> targetAlive) {
  TweenDef def;
  def.duration = seconds;
  def.ease = Ease::Linear;
  def.realTime = realTime;
  def.targetAlive = std::move(targetAlive);
  def.onComplete = std::move(fn);
  return Add(std::make_unique<CallTween>(), def);
}

TweenHandle TweenSystem::Add(std::unique_ptr<Tween> tween, const TweenDef& def) {
  tween->def = def;
  tween->def.duration = std::max(0.0, def.duration);
  tween->def.delay = std::max(0.0, def.delay);
  if (tween->def.loops == 0) tween->def.loops = 1;
  tween->delayLeft = tween->def.delay;
  tween->bornInPass = updatePass_;
  if (def.from) {
    // The value jumps to where the tween starts at once, not after the delay.
    tween->started = true;
    if (!tween->Capture() || !tween->ApplyEnd(true)) return {};
  }
  return tweens_.Insert(std::move(tween));
}

// ---- the frame ----

void TweenSystem::Update(double scaledDelta, double unscaledDelta) {
  INK_CHECK(updatePass_ == 0, "Update called from inside a tween callback");
  ++busy_;
  updatePass_ = ++pass_;
  // The table may grow while we walk it; tweens born in this pass are skipped.
  for (uint32_t i = 0; i < tweens_.slotCount(); ++i) {
    Tween* t = At(i);
    if (!t || t->killed || t->bornInPass == updatePass_) continue;
    if (!TargetAlive(t->def)) {
      KillAt(i);  // the target is gone: no setter, no callback
      continue;
    }
    if (t->def.paused || t->finished) continue;
    Advance(i, t->def.realTime ? unscaledDelta : scaledDelta);
  }
  updatePass_ = 0;
  EndBusy();
}

void TweenSystem::Advance(uint32_t index, double dt) {
  if (!(dt > 0)) return;  // a frozen clock moves nothing
  Tween* t = At(index);
  const uint32_t gen = tweens_.HandleAt(index).generation;
  if (t->delayLeft > 0) {
    t->delayLeft -= dt;
    if (t->delayLeft > kTimeEpsilon) return;
    dt = std::max(0.0, -t->delayLeft);  // the rest of the frame already counts
    t->delayLeft = 0;
  }
  if (!t->started) {
    t->started = true;
    if (!t->Capture()) return KillAt(index);
  }
  const double duration = t->def.duration;
  const bool yoyo = t->def.loopType == LoopType::Yoyo;
  t->elapsed += dt;
  for (;;) {
    const bool reversed = yoyo && (t->completedLoops % 2 == 1);
    if (duration > kTimeEpsilon && t->elapsed < duration - kTimeEpsilon) {
      if (!t->ApplyAt(t->elapsed / duration, reversed)) return KillAt(index);
      if (Gone(index, gen)) return;  // a sequence's child may have killed it
      CallBack("onUpdate", t->def.onUpdate);
      return;
    }
    // This cycle is over.
    t->elapsed = duration > kTimeEpsilon ? std::max(0.0, t->elapsed - duration) : 0;
    ++t->completedLoops;
    const bool last = t->def.loops > 0 && t->completedLoops >= t->def.loops;
    const uint32_t epoch = t->epoch;
    auto interrupted = [&] { return Gone(index, gen) || t->epoch != epoch || t->def.paused; };
    if (!t->ApplyEnd(reversed)) return KillAt(index);
    if (interrupted()) return;
    CallBack("onUpdate", t->def.onUpdate);
    if (interrupted()) return;
    CallBack("onStepComplete", t->def.onStepComplete);
    if (interrupted()) return;
    if (last) {
      t->finished = true;
      CallBack("onComplete", t->def.onComplete);
      if (Gone(index, gen) || t->epoch != epoch) return;
      if (t->def.autoKill) KillAt(index);
      return;
    }
    if (duration <= kTimeEpsilon) return;  // zero-length cycles: one a frame, never a spin
  }
}

void TweenSystem::Complete(uint32_t index) {
  Tween* t = At(index);
  const uint32_t gen = tweens_.HandleAt(index).generation;
  ++busy_;
  bool ok = true;
  if (!t->finished) {
    if (!t->started) {
      t->started = true;
      ok = t->Capture();
    }
    // The end of the last cycle; an endless tween ends where its current cycle would.
    bool yoyo = t->def.loopType == LoopType::Yoyo;
    int lastCycle = t->def.loops > 0 ? t->def.loops - 1 : t->completedLoops;
    bool atStart = yoyo && lastCycle % 2 == 1;
    if (ok) ok = t->ApplyEnd(atStart);
    if (ok) {
      t->finished = true;
      CallBack("onUpdate", t->def.onUpdate);
      if (!Gone(index, gen)) CallBack("onComplete", t->def.onComplete);
    }
  }
  if (!Gone(index, gen)) KillAt(index);
  EndBusy();
}

void TweenSystem::KillAt(uint32_t index) {
  Tween* t = At(index);
  if (!t || t->killed) return;
  t->killed = true;
  // Every handle to it is stale from now on.
  std::unique_ptr<Tween> dead = tweens_.Remove(tweens_.HandleAt(index));
  if (busy_ > 0) deadWhileBusy_.push_back(std::move(dead));
}

void TweenSystem::EndBusy() {
  if (--busy_ > 0) return;
  // Destroying captured state may run game code that kills more tweens; take the list first.
  ++busy_;
  while (!deadWhileBusy_.empty()) {
    std::vector<std::unique_ptr<Tween>> dead;
    dead.swap(deadWhileBusy_);
  }
  --busy_;
}

void TweenSystem::RestartAt(uint32_t index) {
  Tween* t = At(index);
  t->delayLeft = t->def.delay;
  t->elapsed = 0;
  t->completedLoops = 0;
  t->finished = false;
  t->def.paused = false;
  ++t->epoch;
  // Back to the captured start; a tween that never started captures when it does.
  if (t->started && !t->ApplyEnd(true)) KillAt(index);
}

bool TweenSystem::Gone(uint32_t index, uint32_t generation) const {
  return tweens_.HandleAt(index).generation != generation;
}

TweenSystem::Tween* TweenSystem::At(uint32_t index) const {
  return tweens_.InUse(index) ? tweens_[index].get() : nullptr;
}

// ---- control ----

TweenSystem::Tween* TweenSystem::Find(TweenHandle h) const {
  const std::unique_ptr<Tween>* t = tweens_.Get(h);
  return t && *t && !(*t)->killed ? t->get() : nullptr;
}

template <class F>
int TweenSystem::ForEachWithId(const TweenId& id, F&& f) {
  if (id.IsNull()) return 0;
  int n = 0;
  // By index and re-checked: f may run callbacks that add or kill tweens.
  for (uint32_t i = 0; i < tweens_.slotCount(); ++i) {
    Tween* t = At(i);
    if (t && !t->killed && t->def.id == id && f(i, *t)) ++n;
  }
  return n;
}

int TweenSystem::Kill(const TweenId& id, bool complete) {
  return ForEachWithId(id, [&](uint32_t i, Tween&) {
    complete ? Complete(i) : KillAt(i);
    return true;
  });
}

int TweenSystem::Pause(const TweenId& id) {
  return ForEachWithId(id, [](uint32_t, Tween& t) {
    if (t.def.paused || t.finished) return false;
    t.def.paused = true;
    return true;
  });
}

int TweenSystem::Play(const TweenId& id) {
  return ForEachWithId(id, [](uint32_t, Tween& t) {
    if (!t.def.paused) return false;
    t.def.paused = false;
    return true;
  });
}

int TweenSystem::Restart(const TweenId& id) {
  ++busy_;
  int n = ForEachWithId(id, [&](uint32_t i, Tween&) {
    RestartAt(i);
    return true;
  });
  EndBusy();
  return n;
}

bool TweenSystem::IsTweening(const TweenId& id) const {
  if (id.IsNull()) return false;
  bool found = false;
  tweens_.ForEach([&](TweenHandle, const std::unique_ptr<Tween>& t) {
    found = found || (t && !t->killed && !t->finished && t->def.id == id);
  });
  return found;
}

bool TweenSystem::Kill(TweenHandle h, bool complete) {
  if (!Find(h)) return false;
  complete ? Complete(h.index) : KillAt(h.index);
  return true;
}

bool TweenSystem::Pause(TweenHandle h) {
  Tween* t = Find(h);
  if (!t || t->finished) return false;
  t->def.paused = true;
  return true;
}

bool TweenSystem::Play(TweenHandle h) {
  Tween* t = Find(h);
  if (!t || !t->def.paused) return false;
  t->def.paused = false;
  return true;
}

bool TweenSystem::Restart(TweenHandle h) {
  if (!Find(h)) return false;
  ++busy_;
  RestartAt(h.index);
  EndBusy();
  return true;
}

bool TweenSystem::IsAlive(TweenHandle h) const {
  return Find(h) != nullptr;
}

bool TweenSystem::IsPlaying(TweenHandle h) const {
  const Tween* t = Find(h);
  return t && !t->def.paused && !t->finished;
}

int TweenSystem::CompletedLoops(TweenHandle h) const {
  const Tween* t = Find(h);
  return t ? t->completedLoops : 0;
}

void TweenSystem::KillAll() {
  ++busy_;
  for (uint32_t i = 0; i < tweens_.slotCount(); ++i) KillAt(i);
  EndBusy();
}

}  // namespace ink
