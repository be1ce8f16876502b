#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"

namespace ink {

RenderSystem* RenderSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<RenderSystem>() : nullptr;
}

int RenderSystem::AddCollector(std::function<void(RenderSystem&)> collect) {
  collectors_.emplace_back(nextCollector_, std::move(collect));
  return nextCollector_++;
}

void RenderSystem::RemoveCollector(int id) {
  collectors_.erase(std::remove_if(collectors_.begin(), collectors_.end(),
                                   [id](auto& c) { return c.first == id; }),
                    collectors_.end());
}

Camera* RenderSystem::FallbackCamera() {
  if (Object* o = fallbackCamera_.get()) return o->GetComponent<Camera>();
  Object& o = rt_.CreateObject("Fallback Camera", rt_.prototypeScene());
  o.transform().SetPosition({0, 0, -10});
  Camera* cam = o.AddComponent<Camera>();
  fallbackCamera_ = o.ref();
  return cam;
}

void RenderSystem::Render() {
  if (!backend_ || backend_->Kind() == BackendKind::Null) {
    items_.clear();
    return;
  }
  // A scene without a camera (a menu of UI only) still draws, as seen from the origin.
  Camera* cam = Camera::main();
  if (!cam) cam = FallbackCamera();
  backend_->BeginFrame(cam->backgroundColor);
  for (auto& [id, collect] : collectors_) collect(*this);
  std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  for (auto& item : items_) item.draw(*backend_, *cam);
  itemsLastFrame_ = int(items_.size());
  items_.clear();
}

}  // namespace ink
