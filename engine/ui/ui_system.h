#pragma once
// Runs the screen-space UI: after input is sampled it hit-tests the primary pointer against
// every canvas (topmost first) and hands its press, drags and release to the pointer target
// under it (a button, a toggle, a joystick), which keeps the pointer until it is let go; it
// clicks the buttons an input script names by path; at render time it draws each canvas above
// the world. The pointer state is never changed here: a tap on a button is still a tap for game
// code that reads the touch. Main thread only.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/render/backend/render_backend.h"
#include "engine/ui/rect_transform.h"

namespace ink {

class Runtime;
class Object;
class Canvas;
class Button;
class PointerTarget;
class RenderSystem;
class TextRenderer;

class UiSystem final : public System {
 public:
  // Above every world sorting layer, so the UI always draws last.
  static constexpr int kSortingLayer = 1 << 20;

  explicit UiSystem(Runtime& rt);
  ~UiSystem() override;

  // Of the current runtime; created on first use (after the input system, whose sampling it
  // reads). Canvases and buttons ask for it when they wake.
  static UiSystem* Get();

  void BeginFrame() override;
  void OnSceneUnloading(Id scene) override;
  // Signs up with the render system (also done each frame), so a scene loaded before its first
  // frame can have its pictures made ready.
  void OnSceneLoaded(Id scene) override;

  // Hit testing at a screen point in the input's pixels (bottom-left origin, y up).
  Object* Raycast(Vec2 screenPoint) const;  // the topmost raycast target, or null
  // The pointer target that topmost hit belongs to (itself or a parent), or null.
  PointerTarget* TargetAt(Vec2 screenPoint) const;
  Button* ButtonAt(Vec2 screenPoint) const;  // that target when it is a button
  bool IsPointerOverUi() const;
  // This frame's pointer press went down on the UI.
  bool pressStartedOnUi() const { return pressStartedOnUi_; }
  PointerTarget* capturedTarget() const;  // the target holding the pointer, if any

  // What keyboard or gamepad focus can reach: every interactable target on an active canvas,
  // bottom canvas first and in drawing order within one, with where it is drawn (pixels,
  // top-left origin). A target covered by another canvas is still listed.
  struct TargetOnScreen {
    PointerTarget* target;
    PixelRect rect;
  };
  std::vector<TargetOnScreen> Targets() const;
  // Presses a target without a pointer, as Enter on a focused control would. False (and
  // nothing done) when it is not interactable.
  bool Press(PointerTarget& target);

  // Where a UI object is drawn: screen pixels, top-left origin. Empty when the object is not
  // under an active canvas.
  std::optional<PixelRect> ScreenRect(const Object& object) const;
  // Pixels per canvas unit of the canvas above the object (1 when none).
  float PixelsPerUnit(const Object& object) const;

  // Draws one canvas and everything active below it.
  void DrawCanvas(Canvas& canvas, RenderBackend& backend);
  // Makes ready, until the deadline, what every canvas of the loaded scenes will draw, hidden
  // panels included (see Graphic::Prepare); true when all of it is ready.
  bool Prepare(RenderBackend& backend, bool upload, std::chrono::steady_clock::time_point deadline);

 private:
  // Maps a rect's canvas units through the scales above it: p -> s * p + t.
  struct Affine {
    Vec2 s{1, 1}, t{0, 0};
    Affine Then(const Affine& inner) const {  // this after inner
      return {{s.x * inner.s.x, s.y * inner.s.y}, {s.x * inner.t.x + t.x, s.y * inner.t.y + t.y}};
    }
    UiRect Apply(const UiRect& r) const;
  };
  struct Node {
    Object* object;
    UiRect rect;  // as drawn, canvas units
  };

  std::vector<Canvas*> RootCanvases() const;  // bottom first
  // One object's layout and drawn mapping from its parent's.
  void Place(Object& o, const UiRect& parentLayout, const Affine& parentVisual, UiRect& layout,
             Affine& visual) const;
  // Active objects only, unless `hidden`.
  template <class F>
  void Walk(Object& o, const UiRect& parentLayout, const Affine& parentVisual, F& visit,
            bool hidden = false) const;
  // The canvas's objects in drawing order.
  void Nodes(Canvas& canvas, std::vector<Node>& out) const;
  PixelRect ToPixels(const UiRect& r, float scale) const;
  Vec2 ToCanvas(Vec2 screenPoint, float scale) const;

  void EnsureCollector();
  void Collect(RenderSystem& render);
  void UpdateLooks();
  void ClickByPath(const std::string& path);
  void PrepareResources(RenderBackend& backend);

  Runtime& rt_;
  RenderSystem* collectorOwner_ = nullptr;
  Ref<PointerTarget> captured_;
  bool pressStartedOnUi_ = false;
  RenderBackend* resourcesFor_ = nullptr;
  std::unique_ptr<TextRenderer> text_;
};

// Short form for game code.
struct UI {
  // The primary pointer is over a UI raycast target of an active canvas.
  static bool IsPointerOverUi();
};

}  // namespace ink
