#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/render/backend/picture_decoder.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/world_view.h"

namespace ink {

RenderSystem* RenderSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<RenderSystem>() : nullptr;
}

int RenderSystem::AddCollector(std::function<void(RenderSystem&)> collect) {
  // The list may be under a walk: growing it then would move the collector that is running.
  (collecting_ ? addedWhileCollecting_ : collectors_)
      .emplace_back(nextCollector_, std::move(collect));
  return nextCollector_++;
}

void RenderSystem::RemoveCollector(int id) {
  auto same = [id](auto& c) { return c.first == id; };
  std::erase_if(addedWhileCollecting_, same);
  if (!collecting_) {
    std::erase_if(collectors_, same);
    return;
  }
  // Emptied now, dropped once the walk is over.
  for (auto& c : collectors_)
    if (same(c)) c.second = nullptr;
}

Camera* RenderSystem::FallbackCamera() {
  if (Object* o = fallbackCamera_.get()) return o->GetComponent<Camera>();
  Object& o = rt_.CreateObject("Fallback Camera", rt_.prototypeScene());
  o.transform().SetPosition({0, 0, -10});
  Camera* cam = o.AddComponent<Camera>();
  fallbackCamera_ = o.ref();
  return cam;
}

namespace {
// Everything about the view that moves every pixel: where the camera looks, its zoom, the
// output's size, and the colour under it all.
uint64_t ViewKey(const Camera& cam, PixelSize output) {
  const WorldView view = WorldView::Of(cam, output);
  uint64_t h = kHashSeed;
  for (float f :
       {view.cameraPosition.x, view.cameraPosition.y, view.pixelsPerUnit, view.width, view.height,
        cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, cam.backgroundColor.a})
    h = HashFloat(h, f);
  return h | 1;
}
}  // namespace

size_t RenderSystem::SettledRun(uint64_t view, bool fresh) const {
  if (view != lastView_ && !fresh) return 0;
  size_t n = 0;
  for (; n < items_.size(); ++n) {
    const DrawItem& item = items_[n];
    if (item.look == 0 || item.sequence == 0) break;
    if (fresh) continue;
    auto it = lastLooks_.find(item.sequence);
    if (it == lastLooks_.end() || it->second != item.look) break;
  }
  return n;
}

void RenderSystem::AddPreparer(std::function<bool(RenderBackend&, bool, Deadline)> prepare) {
  preparers_.push_back(std::move(prepare));
}

void RenderSystem::OnSceneLoaded(Id) {
  prepared_ = false;
  preparedAll_ = false;
}

void RenderSystem::PrepareAll() {
  // Every picture is asked of the workers first, so they decode while this thread walks on
  // and then decodes with them.
  Prepare(false, Deadline::max());
  PictureDecoder::Shared().Finish();
  prepared_ = Prepare(true, Deadline::max());
  preparedAll_ = true;
  preparedSize_ = backend_->Size();
}

bool RenderSystem::Prepare(bool upload, Deadline deadline) {
  if (!backend_) return true;
  Camera* cam = Camera::main();
  if (!cam) cam = FallbackCamera();
  bool ready = true;
  for (Renderer* r : rt_.FindObjectsOfType<Renderer>(true)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ready &= r->Prepare(*backend_, *cam, upload);
  }
  for (auto& prepare : preparers_) ready &= prepare(*backend_, upload, deadline);
  return ready;
}

void RenderSystem::Render() {
  if (!backend_ || backend_->Kind() == BackendKind::Null) {
    items_.clear();
    return;
  }
  // A scene without a camera (a menu of UI only) still draws, as seen from the origin.
  Camera* cam = Camera::main();
  if (!cam) cam = FallbackCamera();
  // Pictures are rasterised for their size on screen: a new size needs them again.
  const bool fresh = !preparedAll_ || backend_->Size() != preparedSize_;
  if (fresh) PrepareAll();
  collecting_ = true;
  for (size_t i = 0; i < collectors_.size(); ++i)
    if (collectors_[i].second) collectors_[i].second(*this);
  collecting_ = false;
  std::erase_if(collectors_, [](auto& c) { return !c.second; });
  for (auto& c : addedWhileCollecting_) collectors_.push_back(std::move(c));
  addedWhileCollecting_.clear();
  std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });

  const uint64_t view = ViewKey(*cam, backend_->Size());
  const size_t settled = SettledRun(view, fresh);
  Looks run;
  run.reserve(settled);
  for (size_t i = 0; i < settled; ++i) run.emplace_back(items_[i].sequence, items_[i].look);
  // What stood still in the last frame too; the layer serves while what it holds still leads
  // the run, and is drawn again when more than that has stood still for two frames.
  size_t stable = 0;
  while (stable < run.size() && stable < lastRun_.size() && run[stable] == lastRun_[stable])
    ++stable;
  if (fresh) stable = run.size();
  const bool layerLeads = !layerRun_.empty() && view == layerView_ && backend_->HasLayer() &&
                          layerRun_.size() <= run.size() &&
                          std::equal(layerRun_.begin(), layerRun_.end(), run.begin());
  size_t first = 0;  // the first item drawn this frame
  if (layerLeads && stable <= layerRun_.size()) {
    backend_->BeginFrameFromLayer();
    first = layerRun_.size();
  } else if (stable > 0 && backend_->BeginLayer(cam->backgroundColor)) {
    for (size_t i = 0; i < stable; ++i) items_[i].draw(*backend_, *cam);
    backend_->EndLayer();
    layerRun_.assign(run.begin(), run.begin() + long(stable));
    layerView_ = view;
    ++layerRedraws_;
    backend_->BeginFrameFromLayer();
    first = stable;
  } else {
    backend_->BeginFrame(cam->backgroundColor);
  }
  for (size_t i = first; i < items_.size(); ++i) items_[i].draw(*backend_, *cam);
  itemsFromLayer_ = int(first);

  if (!prepared_)
    prepared_ =
        Prepare(true, std::chrono::steady_clock::now() +
                          std::chrono::microseconds(int(kPrepareMillisecondsPerFrame * 1000)));

  lastLooks_.clear();
  for (const DrawItem& item : items_)
    if (item.sequence != 0) lastLooks_[item.sequence] = item.look;
  lastView_ = view;
  lastRun_ = std::move(run);
  itemsLastFrame_ = int(items_.size());
  items_.clear();
}

}  // namespace ink
