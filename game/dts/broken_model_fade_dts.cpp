/*
 * Counts scaled seconds from Start, waits out the linger, then lowers the model's alpha linearly
 * each frame until the object switches itself off.
 */
#include "game/dts/broken_model_fade_dts.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/render/model_renderer.h"

namespace ink {

INK_COMPONENT(BrokenModelFadeDTS) {}

void BrokenModelFadeDTS::Start() {
  age_ = 0;
  if (ModelRenderer* model = GetComponent<ModelRenderer>()) baseAlpha_ = model->color.a;
}

void BrokenModelFadeDTS::Update() {
  age_ += Time::deltaTime();
  if (age_ < lingerSeconds) return;
  // With the defaults, age 3.25 gives 1 - 0.25 / 0.5 = 0.5; a zero fade goes straight to gone.
  const float left = fadeSeconds > 0 ? 1 - (age_ - lingerSeconds) / fadeSeconds : 0;
  if (left <= 0) {
    // Gone with its pieces, so nothing invisible is left to bump into.
    object().SetActive(false);
    return;
  }
  if (ModelRenderer* model = GetComponent<ModelRenderer>())
    model->color.a = baseAlpha_ * std::clamp(left, 0.0f, 1.0f);
}

}  // namespace ink
