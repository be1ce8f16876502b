#pragma once
// Draws the frame: clears to the main camera's background, then every drawable of the
// loaded scenes in sorting order. Drawables register themselves; the backend is the
// runner's (a window, a software surface, or nothing).
#include <functional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/render/backend/render_backend.h"

namespace ink {

class Runtime;
class Camera;

// Anything that draws: sprites, lines, particles, UI. Sorted by (layer order, order, creation).
struct DrawItem {
  int sortingLayer = 0;
  int order = 0;
  uint64_t sequence = 0;
  std::function<void(RenderBackend&, const Camera&)> draw;
};

class RenderSystem final : public System {
 public:
  RenderSystem(Runtime& rt, RenderBackend* backend) : rt_(rt), backend_(backend) {}
  static RenderSystem* Get();

  RenderBackend* backend() { return backend_; }
  void SetBackend(RenderBackend* b) { backend_ = b; }
  // Called by drawables during the render phase.
  void Submit(DrawItem item) { items_.push_back(std::move(item)); }
  // Collectors run at the start of every render phase and submit their items.
  int AddCollector(std::function<void(RenderSystem&)> collect);
  void RemoveCollector(int id);

  void Render() override;
  int itemsLastFrame() const { return itemsLastFrame_; }

 private:
  Camera* FallbackCamera();

  Runtime& rt_;
  RenderBackend* backend_;
  ObjectRef fallbackCamera_;  // a dormant camera at the origin for scenes without one
  std::vector<DrawItem> items_;
  std::vector<std::pair<int, std::function<void(RenderSystem&)>>> collectors_;
  int nextCollector_ = 1;
  int itemsLastFrame_ = 0;
};

}  // namespace ink
