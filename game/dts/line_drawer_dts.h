#pragma once
// Turns the primary touch into the level's one stroke: creates a line on press, feeds it the
// touch points that land inside the draw area, and finishes it on release, on leaving the
// area or at the point limit. A finished line turns dynamic and falls.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"
#include "engine/render/color_gradient.h"
#include "game/dts/line_new_dts.h"

namespace ink {

class LineDrawerDTS : public Component {
 public:
  TemplateRef linePrefab;          // carries LineNewDTS, LineRenderer, EdgeCollider2D, Rigidbody2D
  int cantDrawOverLayer = 0;       // layer mask the touch test must hit (the draw area's layer)
  int cantDrawOverLayerIndex = 0;  // "CantDrawOver", looked up at start
  float lineWidth = 0.2f;          // units
  ColorGradient lineColor;
  Ref<LineNewDTS> currentLine;    // the line being drawn; cleared once it counts as drawn
  bool hasScaredEnemies = false;  // never reset: one scare per scene
  int maxNumberOfPointsToDraw = 200;
  Ref<Camera> cam;  // the main camera, looked up at start

  void Reflect(FieldVisitor& v) override {
    v("linePrefab", linePrefab);
    v("cantDrawOverLayer", cantDrawOverLayer);
    v("cantDrawOverLayerIndex", cantDrawOverLayerIndex);
    v("lineWidth", lineWidth);
    v("lineColor", lineColor);
    v("currentLine", currentLine);
    v("hasScaredEnemies", hasScaredEnemies);
    v("maxNumberOfPointsToDraw", maxNumberOfPointsToDraw);
    v("cam", cam);
  }
  void Start() override;
  void Update() override;

  void BeginDraw();
  void Draw();
  void EndDraw();
  // Finishes the current line: dynamic, on the "CantDrawOver" layer, draw area off; it counts
  // as drawn after the line's wait in real time.
  Routine CompleteHasDrawn();

 private:
  bool finishing_ = false;  // the finishing routine has passed its level check for this line
};

}  // namespace ink
