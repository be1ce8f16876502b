/*
 * Keeps one focused control for keyboard and gamepad play, moves it, presses it and draws a ring
 * round it. BeginFrame drives the work: it reads the input, settles a back press, then builds the
 * list of reachable controls from the UI system's targets and passes the step on to Move,
 * MoveToward or Press. That list is not kept between frames, so focused_ may name a control that
 * can no longer be reached until EnsureFocus or Move repairs it. keys_ says whether the ring
 * shows, and the collector given to the render system reads it when the frame is drawn.
 */
#include "engine/ui/focus_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/closable.h"
#include "engine/ui/draw_order.h"
#include "engine/ui/joystick.h"
#include "engine/ui/pointer_target.h"
#include "engine/ui/ui_system.h"

namespace ink {

namespace {

constexpr Color kRingDark{0.1f, 0.07f, 0.2f, 0.85f};
constexpr Color kRingLight{1.0f, 0.84f, 0.2f, 1};

Vec2 Centre(const PixelRect& r) {
  return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

// An object counts as under itself, so a control on the popup's own object passes too.
bool IsUnder(const Object& o, const Object& root) {
  for (const Object* at = &o; at;) {
    if (at == &root) return true;
    const Transform* parent = at->transform().parent();
    at = parent ? &parent->object() : nullptr;
  }
  return false;
}

// A joystick the player can steer now: shown, and not under a panel or a shade (a pause panel
// over it gives the arrow keys back to the panel's buttons).
bool JoystickInPlay(Runtime& rt) {
  UiSystem* ui = UiSystem::Get();
  if (!ui) return false;
  const float height = float(rt.screenHeight());
  for (const UiSystem::TargetOnScreen& t : ui->Targets()) {
    if (!dynamic_cast<Joystick*>(t.target) || !t.target->IsInteractable()) continue;
    const Vec2 c = Centre(t.rect);
    // Target rects count y from the top and TargetAt counts it from the bottom, hence the flip: on
    // a screen 720 px high, a centre at y 100 is asked for at 620.
    if (ui->TargetAt({c.x, height - c.y}) == t.target) return true;
  }
  return false;
}

}  // namespace

FocusSystem::FocusSystem(Runtime& rt) : rt_(rt) {}

FocusSystem* FocusSystem::Get() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  if (auto* s = rt->GetSystem<FocusSystem>()) return s;
  UiSystem::Get();  // the pointer is routed before focus looks at the screen
  auto* s = rt->AddSystem(std::make_unique<FocusSystem>(*rt));
  s->EnsureCollector();
  return s;
}

bool FocusSystem::FreeBackPressed() {
  FocusSystem* f = Get();
  return f && f->freeBack_;
}

// Draw-order keys compare element by element, as vectors do, and the greatest is the one on top.
// Of two equal keys the first found stays.
Closable* FocusSystem::TopClosable() const {
  Closable* top = nullptr;
  std::vector<int> topKey;
  for (Closable* c : rt_.FindObjectsOfType<Closable>()) {
    if (!c->shown()) continue;
    std::vector<int> key = DrawOrder(c->object());
    if (!top || key > topKey) {
      top = c;
      topKey = std::move(key);
    }
  }
  return top;
}

std::vector<FocusSystem::Candidate> FocusSystem::Reachable() const {
  std::vector<Candidate> out;
  UiSystem* ui = UiSystem::Get();
  if (!ui) return out;
  const Closable* popup = TopClosable();
  const float height = float(rt_.screenHeight());
  for (const UiSystem::TargetOnScreen& t : ui->Targets()) {
    if (dynamic_cast<Joystick*>(t.target)) continue;  // steered, not pressed
    if (popup && !IsUnder(t.target->object(), popup->object())) continue;
    Vec2 c = Centre(t.rect);
    // The centre decides: a control that is partly visible but has its centre off the screen is
    // left out.
    if (c.x < 0 || c.y < 0 || c.x > float(rt_.screenWidth()) || c.y > height) continue;
    // Covered by a shade or another screen: the pointer would not reach it either.
    if (ui->TargetAt({c.x, height - c.y}) != t.target) continue;
    out.push_back({t.target, t.rect});
  }
  // Reading order: rows from the top, left to right within a row.
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    // Rows are fixed bands of 24 px, not a tolerance between two controls, because the sort needs
    // a consistent order and "close enough" is not transitive. Centres at y 30 and 47 share band 1
    // and go by x; 47 and 49 fall in bands 1 and 2, so the first comes earlier wherever it sits
    // across.
    Vec2 ca = Centre(a.rect), cb = Centre(b.rect);
    float rowA = std::floor(ca.y / 24), rowB = std::floor(cb.y / 24);
    return rowA != rowB ? rowA < rowB : ca.x < cb.x;
  });
  return out;
}

void FocusSystem::Focus(PointerTarget* target) {
  focused_ = target;
}

// Keeps the focus while its control is still in the list, else takes the first in reading order,
// or nothing when the list is empty.
void FocusSystem::EnsureFocus(const std::vector<Candidate>& reachable) {
  PointerTarget* f = focused_.get();
  for (const Candidate& c : reachable)
    if (c.target == f) return;
  focused_ = reachable.empty() ? nullptr : reachable.front().target;
}

void FocusSystem::Move(int step) {
  std::vector<Candidate> reach = Reachable();
  if (reach.empty()) {
    focused_.Reset();
    return;
  }
  int at = -1;
  for (size_t i = 0; i < reach.size(); ++i)
    if (reach[i].target == focused_.get()) at = int(i);
  int n = int(reach.size());
  // With no focus in the list, a step forward starts at the first control and a step back at the
  // last. Otherwise it wraps; the second modulo is needed because % keeps the sign of a negative
  // number: with 4 controls, from 0 by -1 gives (-1 + 4) % 4 = 3.
  int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  focused_ = reach[size_t(next)].target;
}

void FocusSystem::MoveToward(Vec2 dir) {
  std::vector<Candidate> reach = Reachable();
  const Candidate* from = nullptr;
  for (const Candidate& c : reach)
    if (c.target == focused_.get()) from = &c;
  // With no reachable control to start from there is no direction to measure, so this press only
  // settles the focus.
  if (!from) {
    EnsureFocus(reach);
    return;
  }
  Vec2 origin = Centre(from->rect);
  const Candidate* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (const Candidate& c : reach) {
    if (&c == from) continue;
    Vec2 d = Centre(c.rect) - origin;
    // dir has length 1 along one axis, so along is the distance ahead and across the distance to
    // the side, both in pixels. Going right, a control 100 px ahead and 10 to the side scores 120
    // and beats one 60 ahead and 40 to the side, which scores 140.
    float along = d.x * dir.x + d.y * dir.y;
    // Controls behind or level with the focused one are out. If nothing lies ahead the focus
    // stays, with no wrap as in Move.
    if (along <= 1) continue;
    float across = std::abs(d.x * dir.y - d.y * dir.x);
    // Straight ahead wins over nearer but far to the side.
    float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = &c;
    }
  }
  if (best) focused_ = best->target;
}

void FocusSystem::BeginFrame() {
  // Asked each frame, since the render system may not have existed when Get added this one.
  EnsureCollector();
  InputState& in = InputSystem::Get()->state();
  freeBack_ = false;

  // The pointer in use hides the ring; the keys bring it back.
  Vec2 mouse = in.MousePosition();
  // A mouse that moves half a pixel or less between two frames does not count as in use.
  if (in.PointerDown() || in.TouchCount() > 0 || Distance(mouse, lastMouse_) > 0.5f) keys_ = false;
  lastMouse_ = mouse;

  if (in.KeyDown("escape") || in.GamepadButtonDown("b")) {
    if (Closable* top = TopClosable())
      top->Close();
    else
      freeBack_ = true;
  }

  const bool shift = in.KeyHeld("left shift") || in.KeyHeld("right shift");
  const int tab = in.KeyDown("tab") ? (shift ? -1 : 1) : 0;
  // Both walk every object of the scene: asked only on a frame an arrow key goes down.
  const bool arrowDown =
      in.KeyDown("up") || in.KeyDown("down") || in.KeyDown("left") || in.KeyDown("right");
  // With a popup shown the arrows go to the focus without asking about joysticks. The d-pad below
  // does not pass through this test, so it moves the focus even while a joystick is in play.
  const bool arrows = arrowDown && (TopClosable() || !JoystickInPlay(rt_));
  Vec2 dir;
  // Each later line overwrites the earlier ones, so two directions on one frame give a single one,
  // horizontal before vertical, and never a diagonal.
  if ((arrows && in.KeyDown("up")) || in.GamepadButtonDown("dpup")) dir = {0, -1};
  if ((arrows && in.KeyDown("down")) || in.GamepadButtonDown("dpdown")) dir = {0, 1};
  if ((arrows && in.KeyDown("left")) || in.GamepadButtonDown("dpleft")) dir = {-1, 0};
  if ((arrows && in.KeyDown("right")) || in.GamepadButtonDown("dpright")) dir = {1, 0};
  const bool press = in.KeyDown("return") || in.KeyDown("keypad enter") || in.KeyDown("space") ||
                     in.GamepadButtonDown("a");

  if (tab == 0 && dir == Vec2{} && !press) {
    // A popup that opened or closed takes the focus with it.
    if (keys_) EnsureFocus(Reachable());
    return;
  }
  std::vector<Candidate> reach = Reachable();
  PointerTarget* before = focused_.get();
  // Must be read before keys_ is set below. Enter pressed after the mouse has hidden the ring
  // therefore brings the ring back and presses nothing.
  bool wasShown = keys_ && before &&
                  std::any_of(reach.begin(), reach.end(),
                              [&](const Candidate& c) { return c.target == before; });
  keys_ = true;
  if (!wasShown) {
    // The first key only shows where the focus is.
    EnsureFocus(reach);
    return;
  }
  // The moves come before the press, so a press on the same frame acts on the newly focused
  // control.
  if (tab != 0) Move(tab);
  if (dir != Vec2{}) MoveToward(dir);
  if (press)
    if (PointerTarget* t = focused_.get()) UiSystem::Get()->Press(*t);
}

// The focus is dropped whichever scene is unloading; the next key press or shown ring picks a new
// one.
void FocusSystem::OnSceneUnloading(Id) {
  focused_.Reset();
}

// collectorOwner_ remembers which render system has the collector, so calling this every frame
// adds it once and the ring is not submitted twice. Both lambdas hold this, so the focus system
// must be alive whenever they run.
void FocusSystem::EnsureCollector() {
  RenderSystem* render = rt_.GetSystem<RenderSystem>();
  if (!render || render == collectorOwner_) return;
  collectorOwner_ = render;
  render->AddCollector([this](RenderSystem& r) {
    if (!ringShown() || !r.backend()) return;
    DrawItem item;
    item.sortingLayer = UiSystem::kSortingLayer;
    item.order = std::numeric_limits<int>::max();  // over every canvas
    item.draw = [this](RenderBackend& b, const Camera&) { DrawRing(b); };
    r.Submit(std::move(item));
  });
}

void FocusSystem::DrawRing(RenderBackend& backend) {
  // Control and rect are looked up when drawing, not in BeginFrame, so the ring sits where the
  // control is by then.
  PointerTarget* t = focused_.get();
  UiSystem* ui = UiSystem::Get();
  if (!t || !ui) return;
  std::optional<PixelRect> rect = ui->ScreenRect(t->object());
  if (!rect) return;
  const float m = kRingMargin;
  const float x0 = rect->x - m, y0 = rect->y - m, x1 = rect->Right() + m, y1 = rect->Bottom() + m;
  // The first corner comes again at the end to close the loop. The dark line goes first and is
  // twice as wide, so 2.25 of it shows on either side of the light one.
  const Vec2 loop[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  PolylineStyle dark;
  dark.startWidth = dark.endWidth = 9;
  dark.startColor = dark.endColor = kRingDark;
  backend.DrawPolyline(loop, dark);
  PolylineStyle light;
  light.startWidth = light.endWidth = 4.5f;
  light.startColor = light.endColor = kRingLight;
  backend.DrawPolyline(loop, light);
}

}  // namespace ink
