#pragma once
// Turns the primary pointer into mode 2's one stroke: a press starts it, held positions feed
// it, and a release or the end of the ink finishes it. A finished stroke falls on the
// "CantDrawOverSD" layer and starts the level proper (countdown, characters free, hives
// open); after it the drawer ignores all input until the scene reloads. A press on a
// forbidden place throws the stroke away; while the finger is over one, an idle line joins
// the stroke's end to the finger. Game thread only; runs in the frame step.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/color_gradient.h"

namespace ink {

class LineRenderer;
class LineSD;

class LineDrawerSD : public Component {
 public:
  TemplateRef linePrefab;          // LineSD, LineRenderer, EdgeCollider2D (off), body, tag "Line"
  int cantDrawOverLayer = 0;       // layer mask where no point may go (the finger probe)
  int cantDrawOverLayerIndex = 0;  // "CantDrawOverSD", looked up at start
  float linePointsMinDistance = 0.1f;  // units, copied into each line
  float lineWidth = 0.2f;              // units; also the colliders' and the probe's size
  ColorGradient lineColor;
  Ref<LineSD> currentLine;     // the stroke being drawn
  TemplateRef idleLinePrefab;  // a two-point line renderer
  Ref<LineRenderer> idleLineRenderer;
  bool hasInstantiated = false;  // an idle line exists for this blocked episode
  ObjectRef currentIdleLine;
  bool hasDrawn = false;  // a stroke is finished: input is ignored from now on

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  void BeginStroke();
  void DrawStep();
  void EndStroke();
  void DestroyIdleLine();
};

}  // namespace ink
