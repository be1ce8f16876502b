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
// still. A part that keeps moving ends the run. A scene's first frame (and the first at a new
// size) draws the layer at once with all it can hold, as if it had stood still before, so the
// frames after it start from the layer. The pixels are the same either way. Main thread only.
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
  void SetBackend(RenderBackend* b) {
    backend_ = b;
    preparedAll_ = false;  // what is made ready belongs to a backend
  }
  // Called by drawables during the render phase.
  void Submit(DrawItem item) { items_.push_back(std::move(item)); }
  // Collectors run at the start of every render phase and submit their items. One added while
  // they run (a sprite library made on first use) runs from the next frame; one removed while
  // they run is not called again.
  int AddCollector(std::function<void(RenderSystem&)> collect);
  void RemoveCollector(int id);

  // Making ready ahead of time what the loaded scenes will draw, hidden parts included (their
  // pictures rasterised, their glyphs made, the software backend's copies of the pictures at
  // their sizes on screen), so neither a scene's first frames nor a panel's first appearance
  // cost any of it. All of it before a scene's first frame is drawn (while the loading screen
  // that led to it is still up), and again when the output changes size; what is still not
  // ready then (a picture that failed to load) a little after each frame, until done.
  using Deadline = std::chrono::steady_clock::time_point;
  static constexpr double kPrepareMillisecondsPerFrame = 3;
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
  // Everything the scenes will draw made ready now, waiting for the decoding workers.
  void PrepareAll();
  // How many items from the first look as they did last frame, under an unmoved view; on a
  // `fresh` frame (a scene's first, or the first at a new size) every item with a look counts.
  size_t SettledRun(uint64_t view, bool fresh) const;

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
  bool preparedAll_ = false;  // since the last scene load
  PixelSize preparedSize_;    // the output's size when it was
};

}  // namespace ink
