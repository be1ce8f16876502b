#pragma once
// The constructors behind CreateRenderBackend, one per backend file.
#include <memory>

#include "engine/render/backend/render_backend.h"

namespace ink {

std::unique_ptr<RenderBackend> CreateSdlWindowBackend(const BackendDef& def);
std::unique_ptr<RenderBackend> CreateSoftwareBackend(const BackendDef& def);
std::unique_ptr<RenderBackend> CreateNullBackend(const BackendDef& def);

// Generations for the window and software backends' textures, from one counter, so an id from
// one backend never names a texture of another.
uint32_t NextTextureGeneration();

}  // namespace ink
