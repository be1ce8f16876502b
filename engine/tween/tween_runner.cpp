/*
 * Turns requests such as "move this transform there in half a second" into tweens in the current
 * runtime's TweenSystem and advances them each frame. A Tweens helper packs a factory and a
 * TweenDef into a TweenBuilder, chained setters edit that def, and Start(), called at the latest
 * by the builder's destructor, runs the factory against the runner's system. The getters and
 * setters hold object or component handles rather than references, because the tween outlives the
 * statement that made it. The id functions at the end act on the same system.
 */
#include "engine/tween/tween_runner.h"

#include <memory>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace ink {

TweenRunner& TweenRunner::Get() {
  Runtime& rt = Runtime::Get();
  if (auto* r = rt.GetSystem<TweenRunner>()) return *r;
  return *rt.AddSystem(std::make_unique<TweenRunner>(rt));
}

// Looks without creating, and copes with there being no current runtime, so it suits plain
// queries.
TweenRunner* TweenRunner::Find() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<TweenRunner>() : nullptr;
}

void TweenRunner::AfterRoutines() {
  const TimeState& t = rt_.time();
  // Both deltas go in because each tween picks its own by def.realTime. A tween started by a
  // callback during this call is skipped until the next frame.
  tweens_.Update(t.deltaTime, t.unscaledDeltaTime);
}

// ---- builder ----

TweenBuilder::TweenBuilder(TweenBuilder&& other) noexcept
    : make_(std::move(other.make_)),
      def_(std::move(other.def_)),
      started_(other.started_),
      handle_(other.handle_) {
  other.started_ = true;  // the moved-from shell must not start a second tween
}

// Like the setters below, this edits only def_. The system copies the def at Start(), so a later
// call no longer reaches the tween.
TweenBuilder& TweenBuilder::SetEase(Ease ease) & {
  def_.ease = ease;
  return *this;
}
// A count of 0 is treated as 1 when the tween is added. With Yoyo every second cycle runs
// backwards, so SetLoops(2, LoopType::Yoyo) ends on the start value.
TweenBuilder& TweenBuilder::SetLoops(int count, LoopType type) & {
  def_.loops = count;
  def_.loopType = type;
  return *this;
}
TweenBuilder& TweenBuilder::SetUpdate(bool realTime) & {
  def_.realTime = realTime;
  return *this;
}
TweenBuilder& TweenBuilder::SetId(TweenId id) & {
  def_.id = std::move(id);
  return *this;
}
// Runs once before the first cycle, not between loops. The start value is read when the delay is
// over; a negative delay counts as 0.
TweenBuilder& TweenBuilder::SetDelay(double seconds) & {
  def_.delay = seconds;
  return *this;
}
// With a start of 2, an end value of 3 then means 5. Punch clears this flag, as its vector is an
// offset already.
TweenBuilder& TweenBuilder::SetRelative(bool relative) & {
  def_.relative = relative;
  return *this;
}
TweenBuilder& TweenBuilder::SetTarget(ObjectRef object) & {
  auto before = std::move(def_.targetAlive);
  // Wraps the earlier check instead of replacing it, so the helper's own target and every object
  // added here must all be alive.
  def_.targetAlive = [before = std::move(before), object] {
    return object.alive() && (!before || before());
  };
  return *this;
}
TweenBuilder& TweenBuilder::OnComplete(std::function<void()> fn) & {
  def_.onComplete = std::move(fn);
  return *this;
}
TweenBuilder& TweenBuilder::OnStepComplete(std::function<void()> fn) & {
  def_.onStepComplete = std::move(fn);
  return *this;
}
TweenBuilder& TweenBuilder::OnUpdate(std::function<void()> fn) & {
  def_.onUpdate = std::move(fn);
  return *this;
}

TweenHandle TweenBuilder::Start() {
  if (started_) return handle_;
  // Set before the factory runs, so neither a nested call nor the destructor can make a second
  // tween.
  started_ = true;
  handle_ = make_(TweenRunner::Get().tweens(), def_);
  return handle_;
}

// ---- helpers ----

namespace {

// The object's transform while it lives; tweens only call this after their alive check.
Transform& Of(ObjectRef ref) {
  return ref->transform();
}

template <class C>
std::function<bool()> AliveCheck(const C& component) {
  return [ref = Ref<C>(&component)] { return ref.alive(); };
}

// A tween of an object's transform: getter and setter reach it through its handle.
template <Tweenable T>
TweenBuilder TransformTween(Transform& transform, T to, double seconds, T (*get)(const Transform&),
                            void (*set)(Transform&, T)) {
  ObjectRef ref = transform.object().ref();
  TweenDef def;
  def.duration = seconds;
  def.targetAlive = [ref] { return ref.alive(); };
  return TweenBuilder(
      [ref, to, get, set](TweenSystem& s, const TweenDef& d) {
        // The getter is only stored here. It runs when the tween captures its start, so a move
        // begins from wherever the object is by then.
        return s.To<T>([ref, get] { return get(Of(ref)); }, [ref, set](T v) { set(Of(ref), v); },
                       to, d);
      },
      std::move(def));
}

// ToAngle aims at start + DeltaAngle(start, to). With SetRelative the target is start + to, so a
// `to` of 720 makes two full turns.
TweenBuilder AngleTween(Transform& transform, float to, double seconds, bool world) {
  ObjectRef ref = transform.object().ref();
  TweenDef def;
  def.duration = seconds;
  def.targetAlive = [ref] { return ref.alive(); };
  return TweenBuilder(
      [ref, to, world](TweenSystem& s, const TweenDef& d) {
        return s.ToAngle(
            [ref, world] { return world ? Of(ref).rotation() : Of(ref).localRotation(); },
            [ref, world](float v) {
              if (world)
                Of(ref).SetRotation(v);
              else
                Of(ref).SetLocalRotation(v);
            },
            to, d);
      },
      std::move(def));
}

template <class C>
TweenBuilder AlphaTween(C& target, float alpha, double seconds) {
  Ref<C> ref(&target);
  TweenDef def;
  def.duration = seconds;
  def.targetAlive = AliveCheck(target);
  return TweenBuilder(
      [ref, alpha](TweenSystem& s, const TweenDef& d) {
        // Writes only the alpha, so a change of red, green or blue made during the fade is kept.
        return s.To<float>([ref] { return ref->color.a; }, [ref](float a) { ref->color.a = a; },
                           alpha, d);
      },
      std::move(def));
}

}  // namespace

TweenBuilder Tweens::Move(Transform& transform, Vec3 to, double seconds) {
  return TransformTween<Vec3>(
      transform, to, seconds, [](const Transform& t) { return t.position(); },
      [](Transform& t, Vec3 v) { t.SetPosition(v); });
}

TweenBuilder Tweens::MoveLocal(Transform& transform, Vec3 to, double seconds) {
  return TransformTween<Vec3>(
      transform, to, seconds, [](const Transform& t) { return t.localPosition(); },
      [](Transform& t, Vec3 v) { t.SetLocalPosition(v); });
}

TweenBuilder Tweens::Scale(Transform& transform, Vec3 to, double seconds) {
  return TransformTween<Vec3>(
      transform, to, seconds, [](const Transform& t) { return t.localScale(); },
      [](Transform& t, Vec3 v) { t.SetLocalScale(v); });
}

TweenBuilder Tweens::Rotate(Transform& transform, float toDegrees, double seconds) {
  return AngleTween(transform, toDegrees, seconds, true);
}

TweenBuilder Tweens::RotateLocal(Transform& transform, float toDegrees, double seconds) {
  return AngleTween(transform, toDegrees, seconds, false);
}

TweenBuilder Tweens::Punch(Transform& transform, Vec3 punch, double seconds, int vibrato,
                           float elasticity) {
  ObjectRef ref = transform.object().ref();
  TweenDef def;
  def.duration = seconds;
  def.targetAlive = [ref] { return ref.alive(); };
  return TweenBuilder(
      [ref, punch, vibrato, elasticity](TweenSystem& s, const TweenDef& d) {
        return s.Punch<Vec3>([ref] { return Of(ref).position(); },
                             [ref](Vec3 v) { Of(ref).SetPosition(v); }, punch, d, vibrato,
                             elasticity);
      },
      std::move(def));
}

TweenBuilder Tweens::Fill(Image& image, float to, double seconds) {
  Ref<Image> ref(&image);
  TweenDef def;
  def.duration = seconds;
  def.targetAlive = AliveCheck(image);
  return TweenBuilder(
      [ref, to](TweenSystem& s, const TweenDef& d) {
        return s.To<float>([ref] { return ref->fillAmount(); },
                           [ref](float v) { ref->SetFillAmount(v); }, to, d);
      },
      std::move(def));
}

TweenBuilder Tweens::Fade(SpriteRenderer& sprite, float alpha, double seconds) {
  return AlphaTween(sprite, alpha, seconds);
}

TweenBuilder Tweens::Fade(Graphic& graphic, float alpha, double seconds) {
  return AlphaTween(graphic, alpha, seconds);
}

TweenBuilder Tweens::DelayedCall(double seconds, std::function<void()> fn, bool realTime) {
  // A value tween that drives nothing, so ids, pauses, loops and targets work on it too.
  TweenDef def;
  def.duration = seconds;
  def.realTime = realTime;
  def.ease = Ease::Linear;
  return TweenBuilder(
      [fn = std::move(fn)](TweenSystem& s, const TweenDef& d) {
        // The def is wrapped at Start(), after the chained setters, so an OnComplete set on the
        // builder joins fn instead of replacing it. Fn runs first, after the last loop; if it
        // throws, the other callback is skipped.
        TweenDef withCall = d;
        auto user = std::move(withCall.onComplete);
        withCall.onComplete = [fn, user] {
          if (fn) fn();
          if (user) user();
        };
        return s.To<float>([] { return 0.0f; }, [](float) {}, 1.0f, withCall);
      },
      std::move(def));
}

// With `complete`, each tween jumps to its final value and calls onUpdate and onComplete, but not
// onStepComplete. Without it, they end where they are with no callback. A null id matches nothing.
int Tweens::Kill(const TweenId& id, bool complete) {
  return TweenRunner::Get().tweens().Kill(id, complete);
}
// Tweens already paused or finished are not counted.
int Tweens::Pause(const TweenId& id) {
  return TweenRunner::Get().tweens().Pause(id);
}
int Tweens::Play(const TweenId& id) {
  return TweenRunner::Get().tweens().Play(id);
}
// Also resumes paused tweens and runs the delay again. A tween that had begun returns to the start
// value it captured then, without reading a new one.
int Tweens::Restart(const TweenId& id) {
  return TweenRunner::Get().tweens().Restart(id);
}
bool Tweens::IsTweening(const TweenId& id) {
  // Find() keeps a mere question from adding a runner. Paused tweens count as tweening, finished
  // ones do not.
  TweenRunner* r = TweenRunner::Find();
  return r && r->tweens().IsTweening(id);
}

}  // namespace ink
