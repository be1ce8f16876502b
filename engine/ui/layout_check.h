#pragma once
// What a player would see as broken in the UI as it is laid out now, found from rectangles, not
// pictures: a text or a control that leaves the screen, a text that does not fit its box even
// shrunk, and two texts, controls or button icons of one screen that overlap. One screen is a
// layer: everything under one object that covers the whole canvas (a panel, a popup, the HUD),
// or else the canvas itself; a popup over the HUD is meant to cover it. A label inside its
// button is not an overlap, nor two pictures on one button (a badge on a portrait), nor what an
// opaque picture drawn later covers whole (a lock over a card). Main thread; reads the current
// runtime's active canvases.
#include <string>
#include <vector>

namespace ink {

class Object;
class TextRenderer;

struct LayoutCheckDef {
  float tolerance = 2;  // px an overlap or an overhang may have before it counts
  // Only this screen (a panel's object); null for every screen.
  const Object* onlyLayer = nullptr;
};

// One line per problem, naming the objects by path; empty when the screen is sound.
std::vector<std::string> CheckLayout(TextRenderer& text, const LayoutCheckDef& def = {});

}  // namespace ink
