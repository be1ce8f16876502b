#pragma once
// Shows the player where mode 1's stroke can be drawn: a two-tone outline round the level's
// draw area (dark and light, so it reads on the pale sky and on the dark backgrounds alike),
// the pen pointer while the mouse is over it, a ring and a short note when a press lands
// outside it, and the outline flashing with a note when a stroke is ended by leaving it (the
// stroke stops at the edge, as it always has; this only says why). Everything goes once the
// line is drawn. One per mode-1 scene, scene data; game thread only.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/transient.h"

namespace ink {

class LineDrawerDTS;
class LineRenderer;
class SpriteRenderer;
class Text;

class DrawAreaCueDTS : public Component {
 public:
  Ref<LineDrawerDTS> drawer;  // the scene's drawer, to see a stroke in progress
  Ref<Text> note;             // the HUD caption the notes are written into, hidden between
  float outlineWidth = 0.1f;  // world units, the dark line; the light one is half as wide
  float noteSeconds = 1.6f;   // real seconds a note stays
  std::string outsideNote = "Draw inside the frame";
  std::string leftNote = "The line stops at the frame's edge";

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  // For tests: the outline is built round the current level's area.
  bool outlineShown() const;
  // What the last cue was: "outside", "left" or "".
  const std::string& lastCue() const { return cue_->last; }

  static constexpr const char* kPenCursor = "sprites/ui/pen_cursor.svg";

 private:
  bool BuildOutline();
  void Flash();
  void ShowNote(const std::string& text);
  void Ring(Vec2 at);
  bool Inside(Vec2 worldPoint) const;
  void UsePen(bool on);

  struct PressRing {
    ObjectRef object;
    float age = 0;  // real seconds
  };
  struct State {
    ObjectRef area;  // the draw area the outline was built round
    Ref<LineRenderer> dark, light;
    std::vector<PressRing> rings;
    float flash = 0;       // real seconds of flash left
    float noteLeft = 0;    // real seconds the note stays
    bool drawing = false;  // a stroke was in progress, pointer held, last frame
    bool pen = false;
    std::string last;
  };
  Transient<State> cue_;
};

}  // namespace ink
