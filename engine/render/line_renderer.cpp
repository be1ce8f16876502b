/*
 * Keeps a line's points and gradient and turns them into one coloured polyline in pixels. Draw and
 * Look both read points through WorldPoint, so a local-space line follows its object in the
 * picture and in the hash alike. Draw measures the line on screen, adds points where gradient keys
 * fall between two given ones, colours each point, and hands the result to the backend in a single
 * call.
 */
#include "engine/render/line_renderer.h"

#include <algorithm>

#include "engine/core/check.h"
#include "engine/core/object.h"
#include "engine/render/world_view.h"

namespace ink {

INK_COMPONENT(LineRenderer) {
  t.Method("SetWidth", &LineRenderer::SetWidth);
}

void LineRenderer::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v("useWorldSpace", useWorldSpace);
  v("positions", positions);
  v("startWidth", startWidth);
  v("endWidth", endWidth);
  v("colorGradient", colorGradient);
  v("material", material);
  v("roundCaps", roundCaps);
}

void LineRenderer::SetPositionCount(int count) {
  positions.resize(size_t(std::max(0, count)));
}

void LineRenderer::SetPosition(int index, Vec3 position) {
  INK_CHECK(index >= 0 && index < positionCount(), "line position out of range");
  positions[size_t(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  INK_CHECK(index >= 0 && index < positionCount(), "line position out of range");
  return positions[size_t(index)];
}

void LineRenderer::SetPositions(std::span<const Vec3> points) {
  positions.assign(points.begin(), points.end());
}

void LineRenderer::SetPositions(std::span<const Vec2> points) {
  positions.clear();
  for (Vec2 p : points) positions.push_back({p, 0});
}

Color LineRenderer::startColor() const {
  return colorGradient.keys.empty() ? Color::White() : colorGradient.Evaluate(0);
}

Color LineRenderer::endColor() const {
  return colorGradient.keys.empty() ? Color::White() : colorGradient.Evaluate(1);
}

void LineRenderer::SetStartColor(Color c) {
  auto& keys = colorGradient.keys;
  auto first =
      std::min_element(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
  // A gradient whose earliest key is at 0.3 gets a new key at 0, and the 0.3 key keeps its colour.
  // The new key goes at the back, out of time order, which Evaluate allows.
  if (first == keys.end() || first->time > 0)
    keys.push_back({0, c});
  else
    first->color = c;
}

void LineRenderer::SetEndColor(Color c) {
  auto& keys = colorGradient.keys;
  auto last =
      std::max_element(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
  if (last == keys.end() || last->time < 1)
    keys.push_back({1, c});
  else
    last->color = c;
}

Vec2 LineRenderer::WorldPoint(int index) const {
  Vec3 p = GetPosition(index);
  return useWorldSpace ? p.xy() : transform().TransformPoint(p).xy();
}

uint64_t LineRenderer::Look() const {
  uint64_t h = kHashSeed;
  for (size_t i = 0; i < positions.size(); ++i) {
    // World positions are hashed, not the stored ones, so moving the object changes the look of a
    // local-space line.
    const Vec2 p = WorldPoint(int(i));
    h = HashFloat(HashFloat(h, p.x), p.y);
  }
  for (const GradientKey& k : colorGradient.keys)
    for (float f : {k.time, k.color.r, k.color.g, k.color.b, k.color.a}) h = HashFloat(h, f);
  for (float f : {startWidth, endWidth, material.color.r, material.color.g, material.color.b,
                  material.color.a})
    h = HashFloat(h, f);
  // The caps flag takes bit 0 and the count the bits above: 3 points with round caps give 7. The
  // final | 1 keeps the result from ever being 0, which ModelRenderer::Look returns for a model in
  // pieces.
  return HashBits(h, uint64_t(roundCaps) | uint64_t(positions.size()) << 1) | 1;
}

void LineRenderer::Draw(RenderBackend& backend, const Camera& camera) {
  if (positions.empty() || material.color.a <= 0) return;
  WorldView view = WorldView::Of(camera, backend.Size());
  std::vector<Vec2> points(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) points[i] = view.ToPixels(WorldPoint(int(i)));

  // Colours by the share of the length already drawn, as the backend does for widths. The
  // backend blends straight from point to point, so a key between two points gets its own.
  std::vector<float> along(points.size(), 0.0f);
  for (size_t i = 1; i < points.size(); ++i)
    along[i] = along[i - 1] + Distance(points[i - 1], points[i]);
  float total = along.back();
  std::vector<float> keyTimes;
  for (const GradientKey& k : colorGradient.keys)
    if (k.time > 0 && k.time < 1) keyTimes.push_back(k.time);
  // Points for several keys inside one segment are added in this order; unsorted, the line would
  // double back on itself.
  std::sort(keyTimes.begin(), keyTimes.end());
  std::vector<Vec2> drawn;
  std::vector<float> times;
  drawn.reserve(points.size() + keyTimes.size());
  for (size_t i = 0; i < points.size(); ++i) {
    // A single point, or points all in one place, have no length: each takes the colour at time 0.
    float t = total > 0 ? along[i] / total : 0;
    if (i > 0 && total > 0) {
      float t0 = along[i - 1] / total;
      // The strict bounds skip a key that falls exactly on a point and keep t - t0 above 0. With
      // points at x = 0, 30 and 100, a key at 0.5 falls in the second segment: 0.2 / 0.7 of the
      // way from 30 to 100 is x = 50.
      for (float k : keyTimes)
        if (k > t0 && k < t) {
          drawn.push_back(Lerp(points[i - 1], points[i], (k - t0) / (t - t0)));
          times.push_back(k);
        }
    }
    drawn.push_back(points[i]);
    times.push_back(t);
  }
  std::vector<Color> colors(drawn.size());
  const Color& m = material.color;
  bool anyVisible = false;
  for (size_t i = 0; i < drawn.size(); ++i) {
    Color c = colorGradient.Evaluate(times[i]);
    colors[i] = {c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
    anyVisible |= colors[i].a > 0;
  }
  // The material's alpha was checked at the top; this catches a gradient that is transparent at
  // every drawn point.
  if (!anyVisible) return;

  PolylineStyle style;
  style.startWidth = startWidth * view.pixelsPerUnit;
  style.endWidth = endWidth * view.pixelsPerUnit;
  style.colors = colors;
  style.roundCaps = roundCaps;
  backend.DrawPolyline(drawn, style);
}

}  // namespace ink
