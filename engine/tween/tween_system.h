#pragma once
// Tweens: values driven from where they are to a target over time, through a getter (read
// once, when the tween starts after its delay) and a setter (called every frame it moves).
// The system knows nothing of objects: the caller binds a tween to a transform or an image
// with callbacks, and passes a target-alive predicate so a tween outliving its target is
// dropped silently. The runtime calls Update once per frame, after routines and delayed calls.
//
// Tweens created inside a callback first move in the next Update; tweens killed inside one
// stop at once, and no callback of theirs runs afterwards. A getter or setter that throws is
// logged and its tween dropped; a throwing callback is logged and the tween goes on.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/slot_table.h"
#include "engine/tween/ease.h"

namespace ink {

// A tween or delayed call as a value. It stays safe to use after its tween has ended: it then
// simply refers to nothing. The zero value is null.
using TweenHandle = Handle<struct TweenTag>;

// A name the game gives a group of tweens, to pause, play or kill them together. Text and
// numbers are distinct: TweenId(5) and TweenId("5") name different groups.
class TweenId {
 public:
  TweenId() = default;
  TweenId(int n) : value_(int64_t(n)) {}
  TweenId(int64_t n) : value_(n) {}
  TweenId(std::string text) : value_(std::move(text)) {}
  TweenId(const char* text) : value_(std::string(text)) {}
  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool operator==(const TweenId&) const = default;

 private:
  std::variant<std::monostate, int64_t, std::string> value_;
};

enum class LoopType {
  Restart,  // every cycle runs start -> end
  Yoyo,     // cycles alternate start -> end and end -> start
};

// Settings of one tween; every field has its usual value.
struct TweenDef {
  double duration = 1;  // seconds of one cycle
  double delay = 0;     // seconds before the first cycle (not repeated between loops)
  Ease ease = kDefaultEase;
  int loops = 1;  // cycles to play; -1 plays forever, 0 counts as 1
  LoopType loopType = LoopType::Restart;
  bool realTime = false;  // unscaled time: runs on while the time scale is 0
  bool relative = false;  // the end value is an offset from the start value
  bool from = false;      // play from the end value back to the current one; the value
                          // jumps to the end value when the tween is created
  bool autoKill = true;   // a finished tween goes away; if false it stays to be restarted
  bool paused = false;    // created paused; Play starts it
  TweenId id;             // group name for Kill/Pause/Play/Restart/IsTweening
  std::function<bool()> targetAlive;     // false drops the tween silently; empty: always alive
  std::function<void()> onUpdate;        // after every setter call
  std::function<void()> onStepComplete;  // at the end of every cycle
  std::function<void()> onComplete;      // once, at the end of the last cycle (never if endless)
};

template <class T>
concept Tweenable = std::same_as<T, float> || std::same_as<T, Vec2> || std::same_as<T, Vec3> ||
    std::same_as<T, Color>;

class TweenSystem {
 public:
  template <class T>
  using Getter = std::type_identity_t<std::function<T()>>;
  template <class T>
  using Setter = std::type_identity_t<std::function<void(T)>>;

  TweenSystem();
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // Moves a value to `end` (float, Vec2, Vec3 or Color).
  template <Tweenable T>
  TweenHandle To(Getter<T> getter, Setter<T> setter, T end, const TweenDef& def = {});
  // Turns an angle in degrees to `endDegrees` the shortest way round (350 -> 10 goes +20).
  // The values stay continuous, so the last one may differ from endDegrees by a multiple of 360.
  // With `relative` set, it turns by exactly endDegrees instead.
  TweenHandle ToAngle(Getter<float> getter, Setter<float> setter, float endDegrees,
                      const TweenDef& def = {});
  // Kicks a value by `punch` and lets it swing back to where it was, `vibrato` swings over the
  // duration; `elasticity` 0..1 is how far each swing goes past the rest value. Always ends
  // exactly at the start value; `relative` and `from` mean nothing here.
  template <Tweenable T>
  TweenHandle Punch(Getter<T> getter, Setter<T> setter, T punch, const TweenDef& def = {},
                    int vibrato = 10, float elasticity = 1);
  // Calls fn once after `seconds`. Real time by default: the delay passes while the game's
  // time scale is 0. A dead target drops the call.
  TweenHandle DelayedCall(double seconds, std::function<void()> fn, bool realTime = true,
                          std::function<bool()> targetAlive = {});

  // A timeline of tweens played as one. It is filled before its first Update; a tween put in
  // it leaves the system (its own handle goes stale) and plays on the sequence's clock, its
  // own delay, ease and finite loops kept and its realTime, id and paused ignored. The
  // sequence plays its time linearly (def.ease and def.duration are ignored) and loops,
  // pauses, restarts and calls back like any tween. A child captures its start value when
  // the timeline first reaches it, and its callbacks run whenever the timeline passes their
  // point going forward; a child whose target is gone is skipped silently.
  TweenHandle Sequence(const TweenDef& def = {});
  // Each returns false, changing nothing, for a stale handle, a sequence that has started, a
  // child that has started or loops forever, or a child that is itself the sequence.
  bool Append(TweenHandle sequence, TweenHandle child);  // after everything appended so far
  bool Join(TweenHandle sequence, TweenHandle child);    // with the last appended or inserted
  bool Insert(TweenHandle sequence, double atSeconds, TweenHandle child);
  bool AppendInterval(TweenHandle sequence, double seconds);
  bool AppendCallback(TweenHandle sequence, std::function<void()> fn);

  // Advances every playing tween: game-time ones by scaledDelta, real-time ones by
  // unscaledDelta (seconds).
  void Update(double scaledDelta, double unscaledDelta);

  // By group name; each returns how many tweens it touched.
  int Kill(const TweenId& id, bool complete = false);  // complete: jump to the end and call back
  int Pause(const TweenId& id);
  int Play(const TweenId& id);               // resumes paused tweens
  int Restart(const TweenId& id);            // back to the start value and the delay, then plays
  bool IsTweening(const TweenId& id) const;  // a live tween of the group has not finished

  // By handle; a stale handle does nothing.
  bool Kill(TweenHandle h, bool complete = false);
  bool Pause(TweenHandle h);
  bool Play(TweenHandle h);
  bool Restart(TweenHandle h);
  bool IsAlive(TweenHandle h) const;    // exists (it may be paused or finished with no autoKill)
  bool IsPlaying(TweenHandle h) const;  // alive, not paused, not finished
  int CompletedLoops(TweenHandle h) const;  // cycles finished so far; 0 for a stale handle

  void KillAll();                                  // no callbacks run
  size_t Count() const { return tweens_.size(); }  // live tweens and delayed calls

 private:
  struct Tween;
  template <Tweenable T>
  struct ValueTween;
  struct CallTween;
  struct SequenceTween;

  TweenHandle Add(std::unique_ptr<Tween> tween, const TweenDef& def);
  Tween* Find(TweenHandle h) const;
  void Advance(uint32_t index, double dt);
  void Complete(uint32_t index);  // jumps to the end of the last cycle and calls back
  void KillAt(uint32_t index);
  void RestartAt(uint32_t index);
  bool Gone(uint32_t index, uint32_t generation) const;  // killed since
  Tween* At(uint32_t index) const;                       // nullptr for a free slot
  template <class F>
  int ForEachWithId(const TweenId& id, F&& f);
  SequenceTween* OpenSequence(TweenHandle h);
  bool Place(TweenHandle sequence, TweenHandle child, double at, bool advanceCursor);

  // Held by pointer: callbacks may add tweens mid-call, moving the table.
  SlotTable<std::unique_ptr<Tween>, TweenHandle> tweens_;
  // Killed while a callback of theirs may be on the stack: freed once none can be.
  std::vector<std::unique_ptr<Tween>> deadWhileBusy_;
  uint64_t pass_ = 0;        // counts Update calls
  uint64_t updatePass_ = 0;  // pass_ while inside Update, else 0
  int busy_ = 0;             // depth of sections that run game callbacks
  void EndBusy();
};

// Linear progress (0..1) to the offset of a punch, in units of the punch: starts and ends at 0.
float PunchOffset(float k, int vibrato, float elasticity);

}  // namespace ink
