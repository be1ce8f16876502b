#pragma once
// The constructors behind CreateRenderBackend, one per backend file.
#include <memory>
#include <vector>

#include "engine/render/backend/render_backend.h"

namespace ink {

std::unique_ptr<RenderBackend> CreateSdlWindowBackend(const BackendDef& def);
std::unique_ptr<RenderBackend> CreateSoftwareBackend(const BackendDef& def);
std::unique_ptr<RenderBackend> CreateNullBackend(const BackendDef& def);

// Generations for the window and software backends' textures, from one counter, so an id from
// one backend never names a texture of another.
uint32_t NextTextureGeneration();

// The index of a free entry of a texture table, reusing a freed one before growing the table.
template <class Slot>
int TakeTextureSlot(std::vector<Slot>& slots, std::vector<int>& freeSlots) {
  if (!freeSlots.empty()) {
    const int index = freeSlots.back();
    freeSlots.pop_back();
    return index;
  }
  slots.emplace_back();
  return static_cast<int>(slots.size()) - 1;
}

}  // namespace ink
