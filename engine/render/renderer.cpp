#include "engine/render/renderer.h"

#include "engine/render/render_system.h"
#include "engine/render/sorting_layers.h"

namespace ink {
namespace {
uint64_t nextSequence = 1;
}

void Renderer::Reflect(FieldVisitor& v) {
  v("sortingLayer", sortingLayer);
  v("sortingLayerName", sortingLayerName);
  v("sortingOrder", sortingOrder);
}

int Renderer::sortingLayerValue() const {
  return sortingLayerName.empty() ? sortingLayer : SortingLayers::Value(sortingLayerName);
}

void Renderer::Awake() {
  *sequence_ = nextSequence++;
}

void Renderer::OnEnable() {
  SignUp();
}

// A renderer enabled before the render system existed signs up on its first frame.
void Renderer::LateUpdate() {
  if (hook_->system != RenderSystem::Get()) SignUp();
}

void Renderer::OnDisable() {
  Leave();
}

void Renderer::OnDestroy() {
  Leave();
}

void Renderer::SignUp() {
  RenderSystem* rs = RenderSystem::Get();
  if (hook_->system == rs) return;
  Leave();
  if (!rs) return;
  hook_->system = rs;
  hook_->collector = rs->AddCollector([this](RenderSystem& system) {
    system.Submit(DrawItem{sortingLayerValue(), sortingOrder, *sequence_,
                           [this](RenderBackend& b, const Camera& c) { Draw(b, c); }, Look()});
  });
}

void Renderer::Leave() {
  // Only the current runtime's system is known to be alive.
  if (hook_->system && hook_->system == RenderSystem::Get())
    hook_->system->RemoveCollector(hook_->collector);
  *hook_ = {};
}

}  // namespace ink
