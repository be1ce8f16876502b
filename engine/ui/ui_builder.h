#pragma once
// Screen-space UI built from code rather than from scene data: the overlays of the platform
// stand-ins (the ads video, the consent form, the review dialog) are made of these pieces.
// Each call adds one object under a parent and returns what it made; sizes and positions are
// canvas units, y up. Main thread only.
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ink {

class Object;
class Canvas;
class Image;
class Text;
class Button;
class RectTransform;

namespace ui {

// Where a child sits in its parent (the RectTransform's fields).
struct Place {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 position;        // from the anchors' reference point to the pivot
  Vec2 size{100, 100};  // added to the span between the anchors
  Vec2 pivot{0.5f, 0.5f};
};
Place Fill();                                         // stretched over the whole parent
Place Centered(Vec2 offset, Vec2 size);               // offset from the parent's centre
Place Anchored(Vec2 anchor, Vec2 offset, Vec2 size);  // at one point of the parent (0..1)

struct TextStyle {
  float fontSize = 48;  // canvas units
  Color color = Color::White();
  bool bold = false;
  float outlineWidth = 0;  // canvas units; 0 for none
  Color outlineColor{0, 0, 0, 0.6f};
  float lineSpacing = 1;
};

// What a button looks like under its caption: a sprite, or a rectangle in a colour.
struct ButtonLook {
  std::string sprite;  // "" draws the colour
  Color color = Color::White();
  float cornerRadius = 0;  // canvas units; rectangles only
};

// Makes root a full-screen canvas drawn above the game's at sortingOrder. Its reference is a
// 1080 x 1080 square that always fits the window: lay an overlay out inside that square.
Canvas& Overlay(Object& root, int sortingOrder);
Object& Child(Object& parent, const char* name, const Place& place);
// A rectangle, or with a sprite a picture; it catches taps (so a full-screen one keeps them
// from the game underneath) unless its raycastTarget is turned off.
Image& Box(Object& parent, const char* name, const Place& place, Color color,
           float cornerRadius = 0);
Image& Picture(Object& parent, const char* name, const Place& place, const std::string& sprite);
// Text that lets taps through to what it sits on.
Text& Label(Object& parent, const char* name, const Place& place, const std::string& text,
            const TextStyle& style);
// A button with its caption on a child named "Label"; onClick (if any) runs after the bound
// methods.
Button& TextButton(Object& parent, const char* name, const Place& place, const ButtonLook& look,
                   const std::string& caption, const TextStyle& style,
                   std::function<void()> onClick = {});

// A bar that fills from the left, for a countdown: Show(fraction) sets how much is filled.
struct ProgressBar {
  Ref<RectTransform> fill;
  float width = 0;  // canvas units when full
  void Show(double fraction) const;
};
ProgressBar Bar(Object& parent, const char* name, const Place& place, Color back, Color fill,
                float cornerRadius = 0);

}  // namespace ui
}  // namespace ink
