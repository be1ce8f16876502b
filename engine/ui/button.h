#pragma once
// A tappable control. A press starts when the pointer goes down on it (it, or a graphic inside
// it, is the topmost thing hit) and becomes a click when the pointer is released over it
// again; a scripted click by object path, or Press(), clicks it the same way. A click calls the
// bound methods of onClick in order, then any listeners added from code. The pointer state is left
// as it was, so game code reading the touch still sees it: game code asks UI::IsPointerOverUi()
// when a tap on a button must not also draw.
#include <functional>
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/transient.h"
#include "engine/ui/pointer_target.h"

namespace ink {

class Graphic;

enum class ButtonLook { Normal, Highlighted, Pressed, Disabled };

class Button : public PointerTarget {
 public:
  ObjectRef targetGraphic;  // the graphic the looks tint; none: the button's own object
  Color normalColor = Color::White();
  Color highlightedColor{0.95f, 0.95f, 0.95f, 1};
  Color pressedColor{0.8f, 0.8f, 0.8f, 1};
  Color disabledColor{0.75f, 0.75f, 0.75f, 0.55f};
  float pressedScale = 0.94f;  // the whole button shrinks to this while pressed; 1 for none
  std::vector<MethodBinding> onClick;

  void Awake() override;
  void OnDisable() override;
  void Reflect(FieldVisitor& v) override;

  // A release over the button clicks it.
  void OnPointerUp(const PointerEvent& e, bool over) override;
  void Press() override { Click(); }
  // What a completed tap does. Subclasses (a toggle) add their own step first.
  virtual void Click();
  // Called after the bound methods, in the order added; not copied with the button.
  void AddListener(std::function<void()> listener);
  void RemoveAllListeners();

  // Set by the UI system each frame before drawing.
  void ApplyLook(ButtonLook look);
  ButtonLook look() const { return *look_; }
  // The scale the button is drawn at now (pressedScale while pressed, else 1).
  float LookScale() const { return *look_ == ButtonLook::Pressed ? pressedScale : 1.0f; }

 private:
  Graphic* Target() const;
  Transient<std::vector<std::function<void()>>> listeners_;
  Transient<ButtonLook> look_;
};

}  // namespace ink
