// One busy frame on the software backend at 1280x720: 2,000 dots, a 200-point thick line,
// 30 rounded panels and 20 text labels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/backend/render_backend.h"
#include "engine/render/backend/text_renderer.h"

namespace ink {
namespace {

// Builds its dots, line points and label strings once, so that the timed loop pays only for
// drawing. Each iteration then issues the same calls between BeginFrame and EndFrame, with the
// text renderer drawing through the same backend as the shapes.
void BM_SoftwareFrameDotsLinePanelsLabels(benchmark::State& state) {
  BackendDef def;
  def.width = 1280;
  def.height = 720;
  auto backend = CreateRenderBackend(BackendKind::Software, def);
  // Must come before the text renderer is built, which dereferences the backend.
  if (!backend) {
    state.SkipWithError("no software backend");
    return;
  }
  TextRenderer text(*backend);
  std::vector<Vec2> dots;
  for (int i = 0; i < 2000; ++i) {
    // The wrap scatters dots without a random source, so every run draws the same picture: dot 35
    // has x = 1295 - 1280 = 15 and y = 1855 - 1440 = 415.
    dots.push_back({std::fmod(i * 37.0f, 1280.0f), std::fmod(i * 53.0f, 720.0f)});
  }
  std::vector<Vec2> line;
  for (int i = 0; i < 200; ++i) {
    // Dividing by 199, not 200, brings t to exactly 1 at the last point, so x runs from 40 to
    // 1240.
    float t = i / 199.0f;
    line.push_back({40 + t * 1200, 360 + 200 * std::sin(t * 12)});
  }
  PolylineStyle style;
  style.startWidth = 6;
  style.endWidth = 18;
  style.startColor = {0.1f, 0.1f, 0.2f, 1};
  style.endColor = {0.2f, 0.4f, 0.9f, 1};
  std::vector<std::string> labels;
  for (int i = 0; i < 20; ++i)
    labels.push_back("Level " + std::to_string(i + 1) + "  *  " + std::to_string(i * 150));

  for (auto _ : state) {
    backend->BeginFrame({0.96f, 0.94f, 0.88f, 1});
    for (const Vec2& d : dots) backend->DrawCircle(d, 4, {0.9f, 0.3f, 0.2f, 1});
    backend->DrawPolyline(line, style);
    for (int i = 0; i < 30; ++i) {
      // Six columns by five rows, the row coming from integer division: panel 29 sits at (1040,
      // 560) and ends at (1220, 670), inside the frame.
      PixelRect panel{40.0f + (i % 6) * 200, 40.0f + (i / 6) * 130, 180, 110};
      backend->DrawRoundedRect(panel, 18, {1, 1, 1, 0.85f}, {0.85f, 0.9f, 1, 0.85f});
    }
    for (int i = 0; i < 20; ++i) {
      text.DrawText(labels[i], {130.0f + (i % 5) * 250, 100.0f + (i / 5) * 150}, 22,
                    {0.2f, 0.2f, 0.3f, 1}, TextAlign::Center, TextVAlign::Middle);
    }
    backend->EndFrame();
  }
  state.counters["triangles"] = static_cast<double>(backend->Stats().frameTriangles);
  state.counters["drawCalls"] = static_cast<double>(backend->Stats().frameDrawCalls);
}
BENCHMARK(BM_SoftwareFrameDotsLinePanelsLabels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
