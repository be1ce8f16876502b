/*
 * Measures the UI as it is laid out and returns a line of text for each problem. CheckLayout
 * gathers texts, controls and button icons as elements, each with a rect, a layer and a drawing
 * order, and compares texts with their boxes on the way. It then drops elements hidden under
 * opaque images or outside the requested layer. What is left is tested against the screen's edges
 * and, pair by pair within a layer, for overlap.
 */
#include "engine/ui/layout_check.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_order.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_target.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace ink {

namespace {

struct Element {
  const Object* object;
  const Object* layer;
  PixelRect rect;  // px, top-left origin: a text's glyph box, else the object's rect
  const char* kind;
  std::vector<int> order;  // drawing order
};

// The tolerance loosens each side, so inner may stick out by up to tol and still count as
// contained.
bool Contains(const PixelRect& outer, const PixelRect& inner, float tol) {
  return inner.x >= outer.x - tol && inner.y >= outer.y - tol &&
         inner.Right() <= outer.Right() + tol && inner.Bottom() <= outer.Bottom() + tol;
}

// The screen an object belongs to: the top-most covering object under its root canvas.
const Object* LayerOf(const Object& o) {
  const Object* layer = nullptr;
  // Each covering object met on the way up replaces the one before, so the outermost wins: a
  // full-size page inside a full-size popup belongs to the popup. A canvas that has a parent does
  // not end the walk.
  for (const Object* at = &o; at;) {
    const Transform* parent = at->transform().parent();
    if (at->GetComponent<Canvas>() && !parent) return layer ? layer : at;
    if (CoversItsParent(*at)) layer = at;
    at = parent ? &parent->object() : nullptr;
  }
  return layer;
}

// Strict: an object is not its own ancestor, so callers compare for equality themselves.
bool IsAncestor(const Object& a, const Object& b) {
  for (const Transform* t = b.transform().parent(); t; t = t->object().transform().parent())
    if (&t->object() == &a) return true;
  return false;
}

bool Visible(const Graphic& g) {
  return g.isActiveAndEnabled() && g.color.a > 0.01f;
}

}  // namespace

std::vector<std::string> CheckLayout(TextRenderer& text, const LayoutCheckDef& def) {
  std::vector<std::string> problems;
  Runtime& rt = Runtime::Get();
  UiSystem* ui = UiSystem::Get();
  if (!ui) return problems;
  const float tol = def.tolerance;
  const float width = float(rt.screenWidth()), height = float(rt.screenHeight());
  std::vector<Element> elements;

  for (Text* t : rt.FindObjectsOfType<Text>()) {
    if (!Visible(*t) || t->text.empty()) continue;
    std::optional<PixelRect> rect = ui->ScreenRect(t->object());
    if (!rect || rect->w <= 0 || rect->h <= 0) continue;
    PixelRect drawn = t->DrawnRect(text, *rect, ui->PixelsPerUnit(t->object()));
    if (drawn.w <= 0) continue;
    if (drawn.w > rect->w + tol || drawn.h > rect->h + tol)
      problems.push_back(Format("{0}: \"{1}\" does not fit its box ({2}x{3} px in {4}x{5})",
                                t->object().Path(), t->text, int(drawn.w), int(drawn.h),
                                int(rect->w), int(rect->h)));
    // The glyph box is kept rather than the object's rect, so spare room in a text's box is not
    // taken for an overlap.
    elements.push_back({&t->object(), LayerOf(t->object()), drawn, "text", DrawOrder(t->object())});
  }
  for (PointerTarget* p : rt.FindObjectsOfType<PointerTarget>()) {
    if (!p->isActiveAndEnabled()) continue;
    std::optional<PixelRect> rect = ui->ScreenRect(p->object());
    if (!rect) continue;
    elements.push_back(
        {&p->object(), LayerOf(p->object()), *rect, "control", DrawOrder(p->object())});
  }
  // Icons on buttons: the picture beside a button's label.
  for (Image* img : rt.FindObjectsOfType<Image>()) {
    // An image that is itself a pointer target is already listed as a control above.
    if (!Visible(*img) || img->sprite.empty() || img->GetComponent<PointerTarget>()) continue;
    const Transform* parent = img->transform().parent();
    if (!parent || !parent->object().GetComponentInParent<Button>()) continue;
    std::optional<PixelRect> rect = ui->ScreenRect(img->object());
    if (!rect) continue;
    elements.push_back(
        {&img->object(), LayerOf(img->object()), *rect, "icon", DrawOrder(img->object())});
  }

  // Opaque pictures hide what they are drawn over whole: those are not seen, so not checked.
  struct Cover {
    const Object* object;
    PixelRect rect;
    std::vector<int> order;
  };
  std::vector<Cover> covers;
  for (Image* img : rt.FindObjectsOfType<Image>()) {
    if (!Visible(*img) || img->color.a < 0.9f) continue;
    if (std::optional<PixelRect> rect = ui->ScreenRect(img->object()))
      covers.push_back({&img->object(), *rect, DrawOrder(img->object())});
  }
  // A cover must come strictly later in the drawing order and contain the whole element. Ancestors
  // and descendants are left out, so a button's background does not hide its own label, nor does a
  // picture on a button hide the button.
  std::erase_if(elements, [&](const Element& e) {
    for (const Cover& c : covers)
      if (c.order > e.order && !IsAncestor(*c.object, *e.object) && c.object != e.object &&
          !IsAncestor(*e.object, *c.object) && Contains(c.rect, e.rect, tol))
        return true;
    return false;
  });
  if (def.onlyLayer)
    std::erase_if(elements, [&](const Element& e) { return e.layer != def.onlyLayer; });

  for (const Element& e : elements) {
    const PixelRect& r = e.rect;
    // With a tolerance of 2 on a screen 1280 px wide, a right edge at 1282 passes and one at 1283
    // is reported.
    if (r.x < -tol || r.y < -tol || r.Right() > width + tol || r.Bottom() > height + tol)
      problems.push_back(Format("{0}: the {1} leaves the {2}x{3} screen ({4}, {5}, {6}x{7})",
                                e.object->Path(), e.kind, int(width), int(height), int(r.x),
                                int(r.y), int(r.w), int(r.h)));
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    for (size_t k = i + 1; k < elements.size(); ++k) {
      const Element &a = elements[i], &b = elements[k];
      // One object can be listed twice, as a text and as a control, and must not be reported
      // against itself.
      if (a.layer != b.layer || a.object == b.object) continue;
      if (IsAncestor(*a.object, *b.object) || IsAncestor(*b.object, *a.object)) continue;
      // kind is a plain char pointer; the std::string makes this compare the letters, not the
      // addresses.
      if (a.kind == std::string("icon") && b.kind == std::string("icon")) continue;
      // The overlap is the nearer end minus the farther start, negative when the two are apart:
      // spans 10..50 and 40..90 give 10, while 10..50 and 60..90 give -10. Both axes must pass the
      // tolerance, so neighbours that only touch are fine.
      float ow = std::min(a.rect.Right(), b.rect.Right()) - std::max(a.rect.x, b.rect.x);
      float oh = std::min(a.rect.Bottom(), b.rect.Bottom()) - std::max(a.rect.y, b.rect.y);
      if (ow > tol && oh > tol)
        problems.push_back(Format("{0} ({1}) overlaps {2} ({3}) by {4}x{5} px", a.object->Path(),
                                  a.kind, b.object->Path(), b.kind, int(ow), int(oh)));
    }
  }
  return problems;
}

}  // namespace ink
