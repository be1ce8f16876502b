#include "game/dts/draw_area_cue_dts.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/interact/touch_binding.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/cursor.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/line_drawer_dts.h"

namespace ink {

INK_COMPONENT(DrawAreaCueDTS) {}

namespace {

constexpr Color kDark{0.16f, 0.13f, 0.25f, 0.6f};
constexpr Color kLight{1, 1, 1, 0.95f};
constexpr Color kFlash{1, 0.54f, 0.24f, 1};
constexpr float kFlashSeconds = 0.6f;
constexpr float kRingSeconds = 0.35f;
constexpr int kOutlineOrder = 3;  // over the area's own tint and the level's ground

Color Mix(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// The player may draw now: the level is placed, no panel is open, the line is not drawn yet.
bool CanDrawNow() {
  const GameManagerDTS* gm = GameManagerDTS::instance.get();
  return gm && gm->levelStarted && gm->canDraw && !gm->hasDrawn;
}

LineRenderer& OutlineLine(Object& parent, const char* name, const std::vector<Vec2>& loop,
                          float width, Color color, int order) {
  Object& o = Runtime::Get().CreateObject(name);
  o.transform().SetParent(&parent.transform(), false);
  auto* line = o.AddComponent<LineRenderer>();
  line->useWorldSpace = false;
  line->SetPositions(loop);
  line->SetWidth(width);
  line->SetColors(color, color);
  line->sortingOrder = order;
  return *line;
}

}  // namespace

void DrawAreaCueDTS::Reflect(FieldVisitor& v) {
  v("drawer", drawer);
  v("note", note);
  v("outlineWidth", outlineWidth);
  v("noteSeconds", noteSeconds);
  v("outsideNote", outsideNote);
  v("leftNote", leftNote);
}

void DrawAreaCueDTS::Start() {
  if (Text* t = note.get()) t->object().SetActive(false);
}

void DrawAreaCueDTS::OnDisable() {
  UsePen(false);
}

bool DrawAreaCueDTS::outlineShown() const {
  const LineRenderer* dark = cue_->dark.get();
  return dark && dark->object().activeInHierarchy();
}

// The outline follows the area's box, in the area's own space, so it sits where the touch
// test looks whatever the level's layout.
bool DrawAreaCueDTS::BuildOutline() {
  State& s = *cue_;
  const LevelHandlerDTS* handler = LevelHandlerDTS::instance.get();
  Object* area = handler ? handler->drawArea.get() : nullptr;
  if (!area) return false;
  if (s.area == area->ref()) return true;
  const auto* box = area->GetComponent<BoxCollider2D>();
  if (!box) return false;
  s.area = area->ref();
  Vec2 h = box->size * 0.5f, c = box->offset;
  std::vector<Vec2> loop{{c.x - h.x, c.y - h.y},
                         {c.x + h.x, c.y - h.y},
                         {c.x + h.x, c.y + h.y},
                         {c.x - h.x, c.y + h.y},
                         {c.x - h.x, c.y - h.y}};
  s.dark = &OutlineLine(*area, "AreaOutline", loop, outlineWidth, kDark, kOutlineOrder);
  s.light = &OutlineLine(*area, "AreaOutlineLight", loop, outlineWidth * 0.45f, kLight,
                         kOutlineOrder + 1);
  return true;
}

bool DrawAreaCueDTS::Inside(Vec2 worldPoint) const {
  const Object* area = cue_->area.get();
  const auto* box = area ? area->GetComponent<BoxCollider2D>() : nullptr;
  return box && box->OverlapPoint(worldPoint);
}

void DrawAreaCueDTS::UsePen(bool on) {
  State& s = *cue_;
  if (s.pen == on) return;
  s.pen = on;
  DataSet* data = CurrentDataSet();
  if (on && data)
    Cursor::UseImage(data->root() + "/" + kPenCursor, 3, 29);
  else
    Cursor::UseDefault();
}

void DrawAreaCueDTS::Flash() {
  cue_->flash = kFlashSeconds;
}

void DrawAreaCueDTS::ShowNote(const std::string& text) {
  Text* t = note.get();
  if (!t) return;
  t->SetText(text);
  t->object().SetActive(true);
  cue_->noteLeft = noteSeconds;
}

void DrawAreaCueDTS::Ring(Vec2 at) {
  Object& o = Runtime::Get().CreateObject("PressRing");
  o.transform().SetParent(&transform(), false);
  o.transform().SetPosition({at, 0});
  auto* sprite = o.AddComponent<SpriteRenderer>();
  sprite->sprite = "dts_ui/tap_ring";
  sprite->color = kFlash;
  sprite->size = {0.6f, 0.6f};
  sprite->sortingOrder = 50;
  cue_->rings.push_back({o.ref(), 0});
}

void DrawAreaCueDTS::Update() {
  State& s = *cue_;
  const float dt = Time::unscaledDeltaTime();
  const GameManagerDTS* gm = GameManagerDTS::instance.get();
  const bool built = BuildOutline();
  // The outline and the cues last as long as a stroke can still be drawn.
  const bool open = built && gm && !gm->hasDrawn;
  if (LineRenderer* dark = s.dark.get()) dark->object().SetActive(open);
  if (LineRenderer* light = s.light.get()) light->object().SetActive(open);

  Camera* cam = Camera::main();
  UiSystem* ui = UiSystem::Get();
  const Vec2 point = cam ? cam->ScreenToWorldPoint(Input::mousePosition()).xy() : Vec2{};
  const bool canDraw = open && CanDrawNow() && cam;
  // Asked only while it matters: the UI's hit test walks every canvas.
  const bool overUi = canDraw && ui && ui->IsPointerOverUi();
  UsePen(canDraw && !overUi && Inside(point));

  if (canDraw && Input::GetMouseButtonDown(0) && !(ui && ui->pressStartedOnUi()) &&
      !Inside(point)) {
    // A tap on a wheel or a box is theirs; the ring still shows where the press landed.
    bool onMechanism = false;
    for (TouchBinding* b : Runtime::Get().FindObjectsOfType<TouchBinding>())
      onMechanism = onMechanism || (b->isActiveAndEnabled() && b->Covers(point));
    Ring(point);
    Flash();
    if (!onMechanism) {
      ShowNote(outsideNote);
      s.last = "outside";
    }
  }

  // A stroke in progress ended by the pointer leaving the area, button still held.
  const LineDrawerDTS* d = drawer.get();
  const LineNewDTS* line = d ? d->currentLine.get() : nullptr;
  const bool held = Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0);
  if (s.drawing && held && canDraw && !Inside(point)) {
    Flash();
    ShowNote(leftNote);
    s.last = "left";
  }
  s.drawing = canDraw && held && line && line->pointsCount > 0 && Inside(point);

  // Fades: the flash back to the light line's colour, the rings outwards, the note away.
  if (LineRenderer* light = s.light.get()) {
    s.flash = std::max(0.0f, s.flash - dt);
    float k = s.flash / kFlashSeconds;
    Color c = Mix(kLight, kFlash, k);
    light->SetColors(c, c);
  }
  for (PressRing& r : s.rings) {
    r.age += dt;
    if (Object* o = r.object.get()) {
      float k = std::min(1.0f, r.age / kRingSeconds);
      o->transform().SetLocalScale({1 + k, 1 + k, 1});
      if (auto* sprite = o->GetComponent<SpriteRenderer>()) sprite->SetAlpha(1 - k);
      if (k >= 1) Destroy(r.object);
    }
  }
  std::erase_if(s.rings, [](const PressRing& r) { return r.age >= kRingSeconds; });
  if (s.noteLeft > 0 && (s.noteLeft -= dt) <= 0)
    if (Text* t = note.get()) t->object().SetActive(false);
}

}  // namespace ink
