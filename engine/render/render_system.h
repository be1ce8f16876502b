#pragma once
// Draws the frame: clears to the main camera's background, then every drawable of the
// loaded scenes in sorting order. Drawables register themselves; the backend is the
// runner's (a window, a software surface, or nothing).
//
// What stands still at the bottom of the order (a level's backdrop and its fixed parts) is
// drawn once into the backend's layer and copied each frame: a run of items, from the first,
// whose looks have not changed for two frames, under a view that has not moved. The layer
// serves while what it holds still leads the run; anything in it that changes, a moved view or
// a new size draws the frame item by item, and the layer is drawn again once a run has held
// still. A part that keeps moving ends the run. The pixels are the same either way. Main
// thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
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
  uint64_t sequence = 0;  // unique per drawable; 0 for one that cannot be told apart
  std::function<void(RenderBackend&, const Camera&)> draw;
  // A hash of everything that decides the item's pixels under a given view; 0 when the item
  // changes every frame or cannot tell (it is then never kept in the layer).
  uint64_t look = 0;
};

class RenderSystem final : public System {
 public:
  RenderSystem(Runtime& rt, RenderBackend* backend) : rt_(rt), backend_(backend) {}
  static RenderSystem* Get();

  RenderBackend* backend() { return backend_; }
  void SetBackend(RenderBackend* b) { backend_ = b; }
  // Called by drawables during the render phase.
  void Submit(DrawItem item) { items_.push_back(std::move(item)); }
  // Collectors run at the start of every render phase and submit their items. One added while
  // they run (a sprite library made on first use) runs from the next frame; one removed while
  // they run is not called again.
  int AddCollector(std::function<void(RenderSystem&)> collect);
  void RemoveCollector(int id);

  // Making ready ahead of time what the loaded scenes will draw, hidden parts included (their
  // pictures rasterised, their glyphs made), so a panel's first appearance costs no
  // rasterising: a little of it after each frame from a scene's second on, until done.
  using Deadline = std::chrono::steady_clock::time_point;
  static constexpr double kPrepareMillisecondsPerFrame = 3;
  // Before a scene's first frame, the time to ask for all of it to be decoded (about 3 ms
  // for a mode-1 level's 3,000 objects; only asking, the workers decode).
  static constexpr double kRequestMillisecondsAtLoad = 10;
  // A preparer (the UI's) makes its part ready until the deadline; true once all is ready.
  void AddPreparer(std::function<bool(RenderBackend&, bool upload, Deadline)> prepare);
  // Every renderer's and preparer's part, until the deadline; true when all is ready. With
  // `upload` false (no window yet) pictures only start decoding.
  bool Prepare(bool upload, Deadline deadline);
  bool prepared() const { return prepared_; }
  void OnSceneLoaded(Id scene) override;

  void Render() override;
  int itemsLastFrame() const { return itemsLastFrame_; }
  // Items drawn from the layer (not drawn again) in the last frame, and layer redraws so far.
  int itemsFromLayerLastFrame() const { return itemsFromLayer_; }
  int layerRedraws() const { return layerRedraws_; }

 private:
  Camera* FallbackCamera();
  // How many items from the first look as they did last frame, under an unmoved view.
  size_t SettledRun(uint64_t view) const;

  Runtime& rt_;
  RenderBackend* backend_;
  ObjectRef fallbackCamera_;  // a dormant camera at the origin for scenes without one
  std::vector<DrawItem> items_;
  std::vector<std::pair<int, std::function<void(RenderSystem&)>>> collectors_;
  std::vector<std::pair<int, std::function<void(RenderSystem&)>>> addedWhileCollecting_;
  bool collecting_ = false;
  int nextCollector_ = 1;
  int itemsLastFrame_ = 0;

  using Looks = std::vector<std::pair<uint64_t, uint64_t>>;  // (sequence, look), in order
  std::unordered_map<uint64_t, uint64_t> lastLooks_;         // by sequence, last frame's
  uint64_t lastView_ = 0;
  Looks lastRun_;   // last frame's settled run
  Looks layerRun_;  // what the layer holds
  uint64_t layerView_ = 0;
  int itemsFromLayer_ = 0;
  int layerRedraws_ = 0;

  std::vector<std::function<bool(RenderBackend&, bool, Deadline)>> preparers_;
  bool prepared_ = false;
  int framesSinceLoad_ = 0;
};

}  // namespace ink
