#pragma once
// The constructors behind CreateRenderBackend, one per backend file.
#include <memory>
#include <vector>

#include "engine/render/backend/render_backend.h"

namespace ink {

std::unique_ptr<RenderBackend> CreateSdlWindowBackend(const BackendDef& def);
std::unique_ptr<RenderBackend> CreateSoftwareBackend(const BackendDef& def);
std::unique_ptr<RenderBackend> CreateNullBackend(const BackendDef& def);

}  // namespace ink
