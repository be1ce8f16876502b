/*
 * Runs the screen-space UI of one runtime: it lays out canvas trees, routes the primary pointer to
 * controls and hands root canvases to the render system. Place computes one object's rect and
 * scaling, and Walk applies it down a tree for hit testing, listing, preparing and drawing, so
 * taps land where things are seen. BeginFrame handles input; Collect later picks button looks and
 * submits draw items that end in DrawCanvas. Between frames captured_ holds the pressed control
 * until release, or until it stops being interactable or a scene unloads.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/render/backend/text_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_library.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_target.h"

namespace ink {

UiSystem::UiSystem(Runtime& rt) : rt_(rt) {}

// The render system may already be gone (systems go in the order they were added), so the
// collector is not removed here; it is never called again once the runtime is going.
UiSystem::~UiSystem() = default;

UiSystem* UiSystem::Get() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  if (auto* s = rt->GetSystem<UiSystem>()) return s;
  InputSystem::Get();  // so input is sampled before the UI reads it
  auto* s = rt->AddSystem(std::make_unique<UiSystem>(*rt));
  // The render system may not exist yet; BeginFrame and OnSceneLoaded try again.
  s->EnsureCollector();
  return s;
}

// A negative scale swaps the edges, hence min and abs: x from 10 to 30 under scale -1 and offset
// 100 maps to 90 and 70, giving x 70 and width 20.
UiRect UiSystem::Affine::Apply(const UiRect& r) const {
  float x0 = s.x * r.x + t.x, x1 = s.x * r.Right() + t.x;
  float y0 = s.y * r.y + t.y, y1 = s.y * r.Top() + t.y;
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
  std::vector<Canvas*> roots;
  for (Canvas* c : rt_.FindObjectsOfType<Canvas>()) {
    if (!c->enabled()) continue;
    Transform* parent = c->transform().parent();
    if (parent && parent->object().GetComponentInParent<Canvas>()) continue;  // drawn by its root
    roots.push_back(c);
  }
  // Lowest order first is the drawing order, and Raycast reads it backwards. The stable sort
  // leaves canvases of equal order as they were found.
  std::stable_sort(roots.begin(), roots.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

// Keeps two results apart: layout ignores scaling and is what children are laid out in, while
// visual gathers the scaling of the object and its ancestors. A scaled panel therefore scales its
// children without changing their anchoring.
void UiSystem::Place(Object& o, const UiRect& parentLayout, const Affine& parentVisual,
                     UiRect& layout, Affine& visual) const {
  RectTransform* rect = o.GetComponent<RectTransform>();
  // An object without a rect transform fills its parent, so plain grouping objects work.
  layout = rect ? rect->LayoutIn(parentLayout) : parentLayout;
  Vec3 scale = o.transform().localScale();
  float look = 1;
  if (Button* b = o.GetComponent<Button>(); b && b->enabled()) look = b->LookScale();
  float sx = scale.x * look, sy = scale.y * look;
  visual = parentVisual;
  if (sx != 1 || sy != 1) {
    Vec2 pivot = rect ? rect->pivot : Vec2{0.5f, 0.5f};
    Vec2 at{layout.x + layout.w * pivot.x, layout.y + layout.h * pivot.y};
    // Scaling about the pivot: p -> at + (p - at) * s.
    visual = parentVisual.Then(Affine{{sx, sy}, {at.x * (1 - sx), at.y * (1 - sy)}});
  }
}

// Visits a parent before its children and siblings in order, which is the painting order. An
// inactive object cuts off its whole subtree unless hidden is set, as Prepare does to reach UI not
// shown yet.
template <class F>
void UiSystem::Walk(Object& o, const UiRect& parentLayout, const Affine& parentVisual, F& visit,
                    bool hidden) const {
  if (!hidden && !o.activeSelf()) return;
  UiRect layout;
  Affine visual;
  Place(o, parentLayout, parentVisual, layout, visual);
  visit(o, visual.Apply(layout), visual);
  for (const ObjectRef& child : o.transform().children())
    if (Object* c = child.get()) Walk(*c, layout, visual, visit, hidden);
}

// The canvas object comes first with the root rect; its own rect transform and scale play no part,
// here or in DrawCanvas and ScreenRect.
void UiSystem::Nodes(Canvas& canvas, std::vector<Node>& out) const {
  Object& root = canvas.object();
  UiRect rootRect = canvas.RootRect(rt_.screenWidth(), rt_.screenHeight());
  out.push_back({&root, rootRect});
  auto visit = [&](Object& o, const UiRect& rect, const Affine&) { out.push_back({&o, rect}); };
  for (const ObjectRef& child : root.transform().children())
    if (Object* c = child.get()) Walk(*c, rootRect, Affine{}, visit);
}

// Flips y, because PixelRect starts at the top. On a 1080 pixel high screen at scale 2, a rect at
// y 100 and 50 high has its top at 1080 - 300 = 780 and is 100 high.
PixelRect UiSystem::ToPixels(const UiRect& r, float scale) const {
  return {r.x * scale, float(rt_.screenHeight()) - r.Top() * scale, r.w * scale, r.h * scale};
}

// No flip here: pointer positions already have a bottom-left origin.
Vec2 UiSystem::ToCanvas(Vec2 p, float scale) const {
  return p / scale;
}

namespace {

// Interactable is not asked, so a greyed-out button still blocks what lies beneath it.
bool CatchesPointer(const Object& o) {
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->raycastTarget) return true;
    // A control catches taps on its own rect even with nothing drawn there.
    if (dynamic_cast<const PointerTarget*>(c.get())) return true;
  }
  return false;
}

}  // namespace

// Goes from the topmost canvas down, converting the point for each because their scales can
// differ. Each rect is tested by itself, so a child that sticks out of its parent can still be hit
// there.
Object* UiSystem::Raycast(Vec2 screenPoint) const {
  std::vector<Canvas*> canvases = RootCanvases();
  std::vector<Node> nodes;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas& canvas = **it;
    Vec2 p = ToCanvas(screenPoint, canvas.ScaleFor(rt_.screenWidth(), rt_.screenHeight()));
    nodes.clear();
    Nodes(canvas, nodes);
    // Drawn last is on top.
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n)
      if (n->rect.Contains(p) && CatchesPointer(*n->object)) return n->object;
  }
  return nullptr;
}

// The hit may be a picture inside a control, so the control is looked for upwards. If there is
// none the answer is null; controls underneath the hit are not considered.
PointerTarget* UiSystem::TargetAt(Vec2 screenPoint) const {
  Object* hit = Raycast(screenPoint);
  return hit ? hit->GetComponentInParent<PointerTarget>() : nullptr;
}

Button* UiSystem::ButtonAt(Vec2 screenPoint) const {
  return dynamic_cast<Button*>(TargetAt(screenPoint));
}

bool UiSystem::IsPointerOverUi() const {
  return Raycast(InputSystem::Get()->state().PointerPosition()) != nullptr;
}

PointerTarget* UiSystem::capturedTarget() const {
  return captured_.get();
}

// These rects have a top-left origin, unlike the positions in PointerEvent.
std::vector<UiSystem::TargetOnScreen> UiSystem::Targets() const {
  std::vector<TargetOnScreen> out;
  std::vector<Node> nodes;
  for (Canvas* canvas : RootCanvases()) {
    float scale = canvas->ScaleFor(rt_.screenWidth(), rt_.screenHeight());
    nodes.clear();
    Nodes(*canvas, nodes);
    for (const Node& n : nodes)
      for (PointerTarget* t : n.object->GetComponents<PointerTarget>())
        if (t->IsInteractable()) out.push_back({t, ToPixels(n.rect, scale)});
  }
  return out;
}

// True means the control accepted the press, not that something happened: the default Press does
// nothing.
bool UiSystem::Press(PointerTarget& target) {
  if (!target.IsInteractable()) return false;
  target.Press();
  return true;
}

std::optional<PixelRect> UiSystem::ScreenRect(const Object& object) const {
  if (!object.activeInHierarchy()) return std::nullopt;
  // The chain from the root canvas down to the object.
  std::vector<Object*> chain;
  Canvas* canvas = nullptr;
  for (Object* o = const_cast<Object*>(&object); o;) {
    // Overwritten on the way up, so the outermost enabled canvas wins, matching the root that
    // draws the object.
    if (Canvas* c = o->GetComponent<Canvas>(); c && c->enabled()) canvas = c;
    chain.push_back(o);
    Transform* parent = o->transform().parent();
    o = parent ? &parent->object() : nullptr;
  }
  // Objects above the canvas are then dropped from the chain. The loop ends because the canvas's
  // own object was pushed on the way up.
  if (!canvas) return std::nullopt;
  while (chain.back() != &canvas->object()) chain.pop_back();
  float scale = canvas->ScaleFor(rt_.screenWidth(), rt_.screenHeight());
  UiRect layout = canvas->RootRect(rt_.screenWidth(), rt_.screenHeight());
  Affine visual;
  chain.pop_back();  // the canvas itself covers the screen
  // From the canvas down, since each rect is laid out in its parent's.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    UiRect childLayout;
    Affine childVisual;
    Place(**it, layout, visual, childLayout, childVisual);
    layout = childLayout;
    visual = childVisual;
  }
  return ToPixels(visual.Apply(layout), scale);
}

// The canvas's scale only; scaling by the objects in between is not included.
float UiSystem::PixelsPerUnit(const Object& object) const {
  Canvas* c = object.GetComponentInParent<Canvas>();
  return c ? c->ScaleFor(rt_.screenWidth(), rt_.screenHeight()) : 1.0f;
}

// The order matters: a cancelled press ends before a new one can start, and scripted clicks run
// last. Down and up are tested separately, so a tap that begins and ends within one frame gets
// both calls.
void UiSystem::BeginFrame() {
  EnsureCollector();
  InputState& in = InputSystem::Get()->state();
  PointerEvent e{in.PointerId(), in.PointerPosition()};
  pressStartedOnUi_ = false;
  // A press cut short (the control was hidden or switched off while held) ends unclicked.
  if (PointerTarget* held = captured_.get(); held && !held->IsInteractable()) {
    // Released before the callback, so a handler that unloads the scene does not get a second
    // OnPointerUp from OnSceneUnloading.
    captured_.Reset();
    held->OnPointerUp(e, false);
  }
  if (in.PointerDown()) {
    Object* hit = Raycast(e.position);
    // True for a hit on anything that catches the pointer, even a plain picture with no control.
    pressStartedOnUi_ = hit != nullptr;
    PointerTarget* t = hit ? hit->GetComponentInParent<PointerTarget>() : nullptr;
    captured_ = t && t->IsInteractable() ? t : nullptr;
    if (t && t->IsInteractable()) t->OnPointerDown(e);
  } else if (in.PointerHeld()) {
    if (PointerTarget* t = captured_.get()) t->OnPointerDrag(e);
  }
  if (in.PointerUp()) {
    PointerTarget* t = captured_.get();
    captured_.Reset();
    // Being over the target means that it is the control a new press would find, so letting go
    // where another control covers it counts as outside.
    if (t && t->IsInteractable()) t->OnPointerUp(e, TargetAt(e.position) == t);
  }
  // Copied: a click may load a scene or push more input.
  std::vector<std::string> clicks = in.ClickRequests();
  for (const std::string& path : clicks) ClickByPath(path);
}

// Looks in the active scene first, then in the persistent one. The button must be on the named
// object itself, and no hit test is made, so one covered by other UI is clicked too.
void UiSystem::ClickByPath(const std::string& path) {
  Object* o = rt_.FindByPath(path, rt_.activeScene());
  if (!o) o = rt_.FindByPath(path, rt_.persistentScene());
  if (!o) {
    LogWarning(Format("ui: click on '{0}': no such object", path));
    return;
  }
  Button* b = o->GetComponent<Button>();
  if (!b) {
    LogWarning(Format("ui: click on '{0}': it is not a button", path));
    return;
  }
  if (!Press(*b))
    LogWarning(Format("ui: click on '{0}': the button is hidden or not interactable", path));
}

// The scene's id is ignored: any unloading ends the current press, with over false, whichever
// scene the control belongs to.
void UiSystem::OnSceneUnloading(Id) {
  PointerTarget* held = captured_.get();
  captured_.Reset();
  if (held) {
    InputState& in = InputSystem::Get()->state();
    held->OnPointerUp({in.PointerId(), in.PointerPosition()}, false);
  }
}

void UiSystem::OnSceneLoaded(Id) {
  EnsureCollector();
}

void UiSystem::EnsureCollector() {
  RenderSystem* render = rt_.GetSystem<RenderSystem>();
  // Registers once for each render system; repeated calls with the same one do nothing.
  if (!render || render == collectorOwner_) return;
  collectorOwner_ = render;
  render->AddCollector([this](RenderSystem& r) { Collect(r); });
  render->AddPreparer([this](RenderBackend& b, bool upload, RenderSystem::Deadline deadline) {
    return Prepare(b, upload, deadline);
  });
}

void UiSystem::UpdateLooks() {
  InputState& in = InputSystem::Get()->state();
  PointerTarget* holder = in.PointerHeld() ? captured_.get() : nullptr;
  // Null when something other than a button, such as a joystick, holds the pointer; holder still
  // stops the highlights below.
  Button* held = dynamic_cast<Button*>(holder);
  Button* underPointer = held ? ButtonAt(in.PointerPosition()) : nullptr;
  Button* underMouse = ButtonAt(in.MousePosition());
  for (Button* b : rt_.FindObjectsOfType<Button>()) {
    if (!b->enabled()) continue;
    ButtonLook look = ButtonLook::Normal;
    // Disabled outranks the rest. A held button looks pressed only while the pointer is over it,
    // and no other button is highlighted during a hold.
    if (!b->interactable)
      look = ButtonLook::Disabled;
    else if (b == held && b == underPointer)
      look = ButtonLook::Pressed;
    else if (!holder && b == underMouse)
      look = ButtonLook::Highlighted;
    b->ApplyLook(look);
  }
}

void UiSystem::Collect(RenderSystem& render) {
  RenderBackend* backend = render.backend();
  if (!backend) return;
  // Must come before drawing, as a button's look also sets the scale that Place uses.
  UpdateLooks();
  for (Canvas* canvas : RootCanvases()) {
    DrawItem item;
    item.sortingLayer = kSortingLayer;
    item.order = canvas->sortingOrder;
    // The draw runs later, so a weak reference is checked then in case the canvas has gone.
    Ref<Canvas> ref(canvas);
    item.draw = [this, ref](RenderBackend& b, const Camera&) {
      if (Canvas* c = ref.get()) DrawCanvas(*c, b);
    };
    render.Submit(std::move(item));
  }
}

// Called from both DrawCanvas and Prepare, so whichever meets a new backend first makes its text
// renderer.
void UiSystem::PrepareResources(RenderBackend& backend) {
  if (resourcesFor_ == &backend) return;
  if (resourcesFor_) {
    // The old backend may be gone already, and the glyph pages would be freed through it.
    (void)text_.release();
  }
  resourcesFor_ = &backend;
  text_ = std::make_unique<TextRenderer>(backend);
}

void UiSystem::DrawCanvas(Canvas& canvas, RenderBackend& backend) {
  PrepareResources(backend);
  float scale = canvas.ScaleFor(rt_.screenWidth(), rt_.screenHeight());
  SpriteLibrary* sprites = SpriteLibrary::Current();
  // Sprites loaded for another backend cannot be drawn with this one.
  if (sprites && &sprites->backend() != &backend) sprites = nullptr;
  UiDrawContext context{backend, text_.get(), sprites, scale};
  auto draw = [&](Object& o, const UiRect& rect, const Affine& visual) {
    PixelRect pixels = ToPixels(rect, scale);
    // Text is sized by the vertical scale: 1.5 on the canvas and 2 on the object make 3 pixels per
    // unit. The abs keeps a mirrored object's size positive.
    context.pixelsPerUnit = scale * std::abs(visual.s.y);
    context.visualScale = {std::abs(visual.s.x), std::abs(visual.s.y)};
    for (const auto& c : o.components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) g->Draw(context, pixels);
  };
  UiRect rootRect = canvas.RootRect(rt_.screenWidth(), rt_.screenHeight());
  draw(canvas.object(), rootRect, Affine{});
  for (const ObjectRef& child : canvas.object().transform().children())
    if (Object* c = child.get()) Walk(*c, rootRect, Affine{}, draw);
}

// Readies graphics before they are shown, inactive objects and canvases included. Without upload
// no text renderer is made or passed on. False means that work remains, either because a graphic
// was not ready or because time ran out.
bool UiSystem::Prepare(RenderBackend& backend, bool upload,
                       std::chrono::steady_clock::time_point deadline) {
  if (upload) PrepareResources(backend);
  SpriteLibrary* sprites = SpriteLibrary::Current();
  if (sprites && &sprites->backend() != &backend) sprites = nullptr;
  bool ready = true, late = false;
  for (Canvas* canvas : rt_.FindObjectsOfType<Canvas>(true)) {
    Transform* parent = canvas->transform().parent();
    if (parent && parent->object().GetComponentInParent<Canvas>()) continue;  // with its root
    const float scale = canvas->ScaleFor(rt_.screenWidth(), rt_.screenHeight());
    UiDrawContext context{backend, upload ? text_.get() : nullptr, sprites, scale};
    auto prepare = [&](Object& o, const UiRect& rect, const Affine& visual) {
      // Once late, the remaining objects are walked but skipped. The clock is read between
      // objects, so one slow object can overrun the deadline.
      late = late || std::chrono::steady_clock::now() > deadline;
      if (late) {
        ready = false;
        return;
      }
      const PixelRect pixels = ToPixels(rect, scale);
      context.pixelsPerUnit = scale * std::abs(visual.s.y);
      context.visualScale = {std::abs(visual.s.x), std::abs(visual.s.y)};
      // Disabled graphics are prepared too, unlike in DrawCanvas. The &= does not short-circuit,
      // so one unready graphic does not stop the others from starting.
      for (const auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get())) ready &= g->Prepare(context, pixels, upload);
    };
    const UiRect rootRect = canvas->RootRect(rt_.screenWidth(), rt_.screenHeight());
    prepare(canvas->object(), rootRect, Affine{});
    for (const ObjectRef& child : canvas->object().transform().children())
      if (Object* c = child.get()) Walk(*c, rootRect, Affine{}, prepare, true);
  }
  return ready;
}

// False when there is no runtime.
bool UI::IsPointerOverUi() {
  UiSystem* ui = UiSystem::Get();
  return ui && ui->IsPointerOverUi();
}

}  // namespace ink
