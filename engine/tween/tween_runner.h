#pragma once
// The game's tweens: one TweenSystem per runtime, advanced after routines every frame with the
// frame's scaled and real deltas, and the helpers game code starts tweens with.
//
//   Tweens::Move(transform(), {0, 3}, 0.5).SetEase(Ease::Linear).OnComplete([this] { Land(); });
//   Tweens::Rotate(transform(), 90, 1).SetLoops(-1, LoopType::Yoyo).SetId("swing");
//   Tweens::Kill("swing");
//
// A tween bound to an object or a component checks that handle every frame and ends silently,
// callbacks and all, once its target is gone.
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/tween/tween_reflect.h"
#include "engine/tween/tween_system.h"

namespace ink {

class Runtime;
class Transform;
class Image;
class Graphic;
class SpriteRenderer;

class TweenRunner : public System {
 public:
  explicit TweenRunner(Runtime& rt) : rt_(rt) {}

  // The current runtime's runner, added on first use. The frame loop walks its systems while
  // calling them, so a game that starts tweens from input or render callbacks should add the
  // runner at start-up rather than rely on this.
  static TweenRunner& Get();
  static TweenRunner* Find();  // nullptr when the runtime has none yet

  TweenSystem& tweens() { return tweens_; }
  void AfterRoutines() override;

 private:
  Runtime& rt_;
  TweenSystem tweens_;
};

// A tween being set up. It starts at the end of the statement that made it, or at Start(), so
// every setting chained onto it applies from its first frame. Each setter has an lvalue and an
// rvalue form, so a builder can be kept in a variable or used as a temporary.
class TweenBuilder {
 public:
  using Factory = std::function<TweenHandle(TweenSystem&, const TweenDef&)>;

  TweenBuilder(Factory make, TweenDef def) : make_(std::move(make)), def_(std::move(def)) {}
  TweenBuilder(TweenBuilder&& other) noexcept;
  TweenBuilder(const TweenBuilder&) = delete;
  TweenBuilder& operator=(const TweenBuilder&) = delete;
  TweenBuilder& operator=(TweenBuilder&&) = delete;
  ~TweenBuilder() { Start(); }

  TweenBuilder& SetEase(Ease ease) &;
  TweenBuilder& SetLoops(int count, LoopType type = LoopType::Restart) &;  // -1: forever
  TweenBuilder& SetUpdate(bool realTime) &;  // true: runs on while the time scale is 0
  TweenBuilder& SetId(TweenId id) &;
  TweenBuilder& SetDelay(double seconds) &;
  TweenBuilder& SetRelative(bool relative = true) &;  // the end value is an offset
  // Ties the tween to an object too: it ends silently when that object is gone.
  TweenBuilder& SetTarget(ObjectRef object) &;
  TweenBuilder& OnComplete(std::function<void()> fn) &;
  TweenBuilder& OnStepComplete(std::function<void()> fn) &;  // after every loop
  TweenBuilder& OnUpdate(std::function<void()> fn) &;

  TweenBuilder&& SetEase(Ease ease) && { return std::move(SetEase(ease)); }
  TweenBuilder&& SetLoops(int count, LoopType type = LoopType::Restart) && {
    return std::move(SetLoops(count, type));
  }
  TweenBuilder&& SetUpdate(bool realTime) && { return std::move(SetUpdate(realTime)); }
  TweenBuilder&& SetId(TweenId id) && { return std::move(SetId(std::move(id))); }
  TweenBuilder&& SetDelay(double seconds) && { return std::move(SetDelay(seconds)); }
  TweenBuilder&& SetRelative(bool relative = true) && { return std::move(SetRelative(relative)); }
  TweenBuilder&& SetTarget(ObjectRef object) && { return std::move(SetTarget(object)); }
  TweenBuilder&& OnComplete(std::function<void()> fn) && {
    return std::move(OnComplete(std::move(fn)));
  }
  TweenBuilder&& OnStepComplete(std::function<void()> fn) && {
    return std::move(OnStepComplete(std::move(fn)));
  }
  TweenBuilder&& OnUpdate(std::function<void()> fn) && {
    return std::move(OnUpdate(std::move(fn)));
  }

  // Hands the tween to the runner (once; later calls return the same handle).
  TweenHandle Start();

 private:
  Factory make_;
  TweenDef def_;
  bool started_ = false;
  TweenHandle handle_;
};

struct Tweens {
  // Transforms. Moves and rotations drive world values; scale is local.
  static TweenBuilder Move(Transform& transform, Vec3 to, double seconds);
  static TweenBuilder MoveLocal(Transform& transform, Vec3 to, double seconds);
  static TweenBuilder Rotate(Transform& transform, float toDegrees,
                             double seconds);  // shortest way
  static TweenBuilder RotateLocal(Transform& transform, float toDegrees, double seconds);
  static TweenBuilder Scale(Transform& transform, Vec3 to, double seconds);
  // A kick of the world position that swings back to where it was.
  static TweenBuilder Punch(Transform& transform, Vec3 punch, double seconds, int vibrato = 10,
                            float elasticity = 1);

  // Pictures: the fill of a UI image, the alpha of a sprite or of a UI graphic (image, text).
  static TweenBuilder Fill(Image& image, float to, double seconds);
  static TweenBuilder Fade(SpriteRenderer& sprite, float alpha, double seconds);
  static TweenBuilder Fade(Graphic& graphic, float alpha, double seconds);

  // Any value of the game's own: `setter` hears every step from `from` to `to`.
  template <Tweenable T>
  static TweenBuilder Value(T from, T to, double seconds,
                            std::type_identity_t<std::function<void(T)>> setter) {
    return TweenBuilder(
        [from, to, setter = std::move(setter)](TweenSystem& s, const TweenDef& def) {
          return s.To<T>([from] { return from; }, setter, to, def);
        },
        Def(seconds));
  }

  // Calls fn once after `seconds`, real time unless told otherwise. Ids, pauses and
  // SetTarget apply to it as to any tween.
  static TweenBuilder DelayedCall(double seconds, std::function<void()> fn, bool realTime = true);

  // Groups by id; each returns how many tweens it touched.
  static int Kill(const TweenId& id, bool complete = false);
  static int Pause(const TweenId& id);
  static int Play(const TweenId& id);
  static int Restart(const TweenId& id);
  static bool IsTweening(const TweenId& id);

 private:
  static TweenDef Def(double seconds) {
    TweenDef d;
    d.duration = seconds;
    return d;
  }
};

}  // namespace ink
