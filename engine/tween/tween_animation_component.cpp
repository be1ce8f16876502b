/*
 * Plays one tween per component through the shared TweenRunner, holding it by a handle in state_.
 * Start, Play and Restart go through Build, which checks the settings and makes the tween paused
 * if none is alive; the caller then sets it going. Disabling pauses a running tween and marks it,
 * so that enabling resumes just that one. Calls that only pause, query or kill use
 * TweenRunner::Find and do nothing when there is no runner. The static calls at the end apply the
 * same methods to every component with a given id.
 */
#include "engine/tween/tween_animation_component.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace ink {

INK_COMPONENT(TweenAnimation) {
  t.Method("Play", &TweenAnimation::Play);
  t.Method("Restart", &TweenAnimation::Restart);
  t.Method("Pause", &TweenAnimation::Pause);
}

// No range is tested here; Build does that before it makes a tween.
void TweenAnimationData::Reflect(FieldVisitor& v) {
  v("type", type);
  v("to", to);
  v("amount", amount);
  v("duration", duration);
  v("delay", delay);
  v("ease", ease);
  v("loops", loops);
  v("loopType", loopType);
  v("autoPlay", autoPlay);
  v("autoKill", autoKill);
  v("relative", relative);
  v("from", from);
  v("realTime", realTime);
  v("id", id);
  v("vibrato", vibrato);
  v("elasticity", elasticity);
}

void TweenAnimation::Reflect(FieldVisitor& v) {
  v("animation", animation);
}

namespace {

// The settings in the form the tween animation reader checks, so scene data and animation
// files share one set of rules (no negative durations, fills within 0..1, ...).
nlohmann::json ToCheckedForm(const TweenAnimationDef& a) {
  // The flags and the id are left out: the reader checks only their JSON kind, which typed fields
  // meet already. A new field with a range rule has to be added here to be checked.
  nlohmann::json j;
  j["type"] = std::string(TweenAnimationTypeName(a.type));
  // The reader takes a fade or fill target from "to", so amount goes there. An amount of 1.5 comes
  // back as "/animation/to: expected a number from 0 to 1".
  if (a.type == TweenAnimationType::Fade || a.type == TweenAnimationType::Fill)
    j["to"] = a.amount;
  else
    j["to"] = {a.to.x, a.to.y, a.to.z};
  j["duration"] = a.duration;
  j["delay"] = a.delay;
  j["ease"] = std::string(EaseName(a.ease));
  j["loops"] = a.loops;
  j["loopType"] = a.loopType == LoopType::Yoyo ? "Yoyo" : "Restart";
  j["vibrato"] = a.vibrato;
  j["elasticity"] = a.elasticity;
  return j;
}

// Works for any component with a color. Only the alpha is written, so a tint changed by other code
// during the fade is kept.
template <class C>
TweenHandle FadeOf(TweenSystem& s, C* c, float alpha, const TweenDef& def) {
  Ref<C> ref(c);
  return s.To<float>([ref] { return ref->color.a; }, [ref](float a) { ref->color.a = a; }, alpha,
                     def);
}

}  // namespace

bool TweenAnimation::Build() {
  State& st = *state_;
  TweenSystem& tweens = TweenRunner::Get().tweens();
  // While the tween is alive the settings are not read again, so changing `animation` then has no
  // effect on it.
  if (tweens.IsAlive(st.tween)) return true;
  // A failure is remembered, so repeated Play calls do not repeat the log line. It also means that
  // adding the missing image later does not make this component try again.
  if (st.failed) return false;
  auto fail = [&](const std::string& what) {
    st.failed = true;
    LogError("TweenAnimation on " + object().Path() + ": " + what);
    return false;
  };

  // Only the error matters here. `checked` lacks the flags and the id, so the tween is made from
  // `animation` itself.
  TweenAnimationDef checked;
  std::string error = ParseTweenAnimation(ToCheckedForm(animation), "/animation", &checked);
  if (!error.empty()) return fail(error);

  TweenDef def = MakeTweenDef(animation);
  // The component keeps its tween after the end, so Restart replays it from the value it
  // first started from rather than from wherever it stopped.
  def.autoKill = false;
  // Overrides what autoPlay gave, so that making a tween never starts it. Start, Play and Restart
  // each do that themselves.
  def.paused = true;
  // The tween belongs to the runner and could outlast this component; this lets the tween system
  // ask whether the component is still there.
  def.targetAlive = [self = Ref<TweenAnimation>(this)] { return self.alive(); };

  ObjectRef ref = object().ref();
  const Vec3 to = animation.to;
  using T = TweenAnimationType;
  switch (animation.type) {
    case T::Move:
      st.tween = tweens.To<Vec3>([ref] { return ref->transform().position(); },
                                 [ref](Vec3 p) { ref->transform().SetPosition(p); }, to, def);
      break;
    case T::LocalMove:
      st.tween = tweens.To<Vec3>([ref] { return ref->transform().localPosition(); },
                                 [ref](Vec3 p) { ref->transform().SetLocalPosition(p); }, to, def);
      break;
    case T::Rotate:  // a 2D object turns about z only
      // x and y of the target are ignored: [0, 0, 90] turns to 90 degrees.
      st.tween = tweens.ToAngle([ref] { return ref->transform().rotation(); },
                                [ref](float r) { ref->transform().SetRotation(r); }, to.z, def);
      break;
    case T::Scale:
      st.tween = tweens.To<Vec3>([ref] { return ref->transform().localScale(); },
                                 [ref](Vec3 s) { ref->transform().SetLocalScale(s); }, to, def);
      break;
    case T::Fade:
      // The sprite is tried first, so an object with both a sprite and a graphic fades only the
      // sprite.
      if (auto* sprite = GetComponent<SpriteRenderer>())
        st.tween = FadeOf(tweens, sprite, animation.amount, def);
      else if (auto* graphic = GetComponent<Graphic>())
        st.tween = FadeOf(tweens, graphic, animation.amount, def);
      else
        return fail("a fade needs a sprite renderer, an image or a text on the object");
      break;
    case T::Fill: {
      auto* image = GetComponent<Image>();
      if (!image) return fail("a fill needs an image on the object");
      Ref<Image> img(image);
      st.tween = tweens.To<float>([img] { return img->fillAmount(); },
                                  [img](float f) { img->SetFillAmount(f); }, animation.amount, def);
      break;
    }
    case T::Punch:
      // Vibrato and elasticity go in here directly, because TweenDef does not carry them.
      st.tween = tweens.Punch<Vec3>([ref] { return ref->transform().position(); },
                                    [ref](Vec3 p) { ref->transform().SetPosition(p); }, to, def,
                                    animation.vibrato, animation.elasticity);
      break;
  }
  return !st.tween.IsNull();
}

void TweenAnimation::Start() {
  // Build runs even with autoPlay off, so bad data is logged at the start and not at the first
  // Play.
  if (Build() && animation.autoPlay) TweenRunner::Get().tweens().Play(state_->tween);
}

void TweenAnimation::OnEnable() {
  // Without the mark, enabling would also start an animation that the game had paused or had not
  // played yet.
  if (!state_->pausedByDisable) return;
  state_->pausedByDisable = false;
  TweenRunner::Get().tweens().Play(state_->tween);
}

void TweenAnimation::OnDisable() {
  TweenRunner* runner = TweenRunner::Find();
  // Only a playing tween is marked; one that is already paused or finished stays as it is through
  // disable and enable.
  if (runner && runner->tweens().IsPlaying(state_->tween)) {
    runner->tweens().Pause(state_->tween);
    state_->pausedByDisable = true;
  }
}

void TweenAnimation::OnDestroy() {
  // Build turned autoKill off, so even a finished tween is kept until it is killed here.
  if (TweenRunner* runner = TweenRunner::Find()) runner->tweens().Kill(state_->tween);
}

void TweenAnimation::Play() {
  state_->pausedByDisable = false;
  if (Build()) TweenRunner::Get().tweens().Play(state_->tween);
}

void TweenAnimation::Restart() {
  state_->pausedByDisable = false;
  if (Build()) TweenRunner::Get().tweens().Restart(state_->tween);
}

void TweenAnimation::Pause() {
  // Drops a pending resume. If the object is disabled while playing and the game then calls Pause,
  // enabling it leaves the animation paused.
  state_->pausedByDisable = false;
  if (TweenRunner* runner = TweenRunner::Find()) runner->tweens().Pause(state_->tween);
}

bool TweenAnimation::IsPlaying() const {
  TweenRunner* runner = TweenRunner::Find();
  return runner && runner->tweens().IsPlaying(state_->tween);
}

TweenAnimation* TweenAnimation::Find(const Object& object, std::string_view id) {
  for (TweenAnimation* a : object.GetComponents<TweenAnimation>())
    if (id.empty() || a->id() == id) return a;
  return nullptr;
}

namespace {
// Ids must match exactly, so "" picks the animations without an id, while Find takes it as any.
// The count is of matches, including those whose Build failed or that had nothing to pause.
template <class F>
int ForEachWithId(std::string_view id, F&& f) {
  int n = 0;
  for (TweenAnimation* a : Runtime::Get().FindObjectsOfType<TweenAnimation>(true)) {
    if (a->id() != id) continue;
    f(*a);
    ++n;
  }
  return n;
}
}  // namespace

int TweenAnimation::PlayAll(std::string_view id) {
  return ForEachWithId(id, [](TweenAnimation& a) { a.Play(); });
}
int TweenAnimation::RestartAll(std::string_view id) {
  return ForEachWithId(id, [](TweenAnimation& a) { a.Restart(); });
}
int TweenAnimation::PauseAll(std::string_view id) {
  return ForEachWithId(id, [](TweenAnimation& a) { a.Pause(); });
}

}  // namespace ink
