// The software rasteriser alone, one kind of work at a time at 1280x720, so a change to one
// of its paths shows here before it shows in a whole frame. Items are pixels covered.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/backend/render_backend.h"
#include "engine/render/backend/soft_raster.h"

namespace ink {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

SoftImage Screen() {
  SoftImage image;
  image.Resize(kWidth, kHeight);
  FillImage(image, {0.75f, 0.9f, 1, 1});
  return image;
}

// A picture with soft round edges, like a rasterised sprite: colour ramps, alpha 0 outside.
SoftImage RoundPicture(int w, int h, bool opaque) {
  SoftImage tex;
  tex.Resize(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &tex.pixels[(size_t(y) * w + x) * 4];
      float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
      float edge = (0.5f - std::sqrt(dx * dx + dy * dy)) * float(std::min(w, h));
      p[0] = uint8_t(255 * x / w), p[1] = uint8_t(255 * y / h), p[2] = 160;
      p[3] = opaque ? 255 : uint8_t(std::lround(255 * Clamp01(edge)));
    }
  }
  return tex;
}

void Run(benchmark::State& state, const Mesh& mesh, const SoftImage* texture, int64_t pixels) {
  SoftImage screen = Screen();
  const ClipBox clip{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    RasterTriangles(screen, clip, mesh.vertices.data(), int(mesh.vertices.size()),
                    mesh.indices.data(), int(mesh.indices.size()), texture);
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// A level's backdrop: rasterised a little larger than the screen and filtered down onto it.
void BM_SoftRasterScaledBackdrop(benchmark::State& state) {
  const SoftImage tex = RoundPicture(1536, 864, true);
  Mesh mesh;
  AppendQuad(mesh, QuadCorners({0, 0, kWidth, kHeight}), Color::White(), {0, 0, 1, 1}, false,
             false);
  Run(state, mesh, &tex, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_SoftRasterScaledBackdrop)->Unit(benchmark::kMicrosecond);

// 2,000 small round sprites drawn a little smaller than their texture, at fractional places.
void BM_SoftRasterSmallSprites(benchmark::State& state) {
  const SoftImage tex = RoundPicture(16, 16, false);
  Mesh mesh;
  for (int i = 0; i < 2000; ++i) {
    PixelRect r{10.3f + float(i % 50) * 25.1f, 8.7f + float(i / 50) * 17.6f, 14.4f, 14.4f};
    AppendQuad(mesh, QuadCorners(r), Color::White(), {0, 0, 1, 1}, false, false);
  }
  Run(state, mesh, &tex, 2000 * 207);
}
BENCHMARK(BM_SoftRasterSmallSprites)->Unit(benchmark::kMicrosecond);

// A large translucent panel with rounded corners, as the interface draws behind its text.
void BM_SoftRasterTranslucentPanel(benchmark::State& state) {
  Mesh mesh;
  AppendRoundedRect(mesh, {190, 60, 900, 380}, 40, {1, 1, 1, 0.85f}, {1, 1, 1, 0.85f});
  Run(state, mesh, nullptr, 900 * 380);
}
BENCHMARK(BM_SoftRasterTranslucentPanel)->Unit(benchmark::kMicrosecond);

// Glyph-sized quads copied texel for texel from an atlas under a text colour.
void BM_SoftRasterGlyphRun(benchmark::State& state) {
  const SoftImage atlas = RoundPicture(512, 512, false);
  Mesh mesh;
  for (int i = 0; i < 400; ++i) {
    float gx = float(i % 16) * 32, gy = float(i / 16 % 16) * 32;
    PixelRect r{20.5f + float(i % 40) * 31, 30 + float(i / 40) * 64, 30, 40};
    PixelRect uv{gx / 512, gy / 512, 30.0f / 512, 40.0f / 512};
    AppendQuad(mesh, QuadCorners(r), {0.23f, 0.18f, 0.36f, 1}, uv, false, false);
  }
  Run(state, mesh, &atlas, 400 * 30 * 40);
}
BENCHMARK(BM_SoftRasterGlyphRun)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
