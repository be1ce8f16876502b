#pragma once
// What every world renderer shares: its place in the drawing order, and its hook into the
// render system. A renderer draws while its object is active and it is enabled; it signs up
// with the render system when enabled and leaves when disabled.
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/transient.h"

namespace ink {

class Camera;
class RenderBackend;
class RenderSystem;

class Renderer : public Component {
 public:
  int sortingLayer = 0;          // lower layers draw first; used when sortingLayerName is empty
  std::string sortingLayerName;  // a name from SortingLayers ("Background"), wins over the number
  int sortingOrder = 0;          // within a layer, higher draws on top

  void Reflect(FieldVisitor& v) override;

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  int sortingLayerValue() const;
  void SetSortingOrder(int order) { sortingOrder = order; }

  // Called in the render phase; the main camera is the one drawing.
  virtual void Draw(RenderBackend& backend, const Camera& camera) = 0;
  // A hash of everything Draw's pixels depend on besides the view, so that a drawable that
  // stands still can be kept in the render system's layer; 0 (the default) for one that
  // changes on its own or cannot tell.
  virtual uint64_t Look() const { return 0; }
  // Makes ready what Draw will need (its picture at its size on screen), also while the
  // drawable is hidden, so its first appearance costs no rasterising; true once ready.
  // `upload` false only starts the decoding (no texture is made).
  virtual bool Prepare(RenderBackend& /*backend*/, const Camera& /*camera*/, bool /*upload*/) {
    return true;
  }

 private:
  void SignUp();
  void Leave();

  struct Hook {
    RenderSystem* system = nullptr;
    int collector = 0;
  };
  Transient<Hook> hook_;
  Transient<uint64_t> sequence_;  // creation order: ties in sorting go to the older renderer
};

}  // namespace ink
