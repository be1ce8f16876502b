#include "engine/ui/fill_geometry.h"

#include <cmath>

namespace ink {
namespace {

// Keeps the side of a line where Dot(p - point, normal) >= 0.
struct HalfPlane {
  Vec2 point;
  Vec2 normal;
  float Side(Vec2 p) const { return Dot(p - point, normal); }
};

Vertex Mix(const Vertex& a, const Vertex& b, float t) {
  return {Lerp(a.position, b.position, t), Lerp(a.color, b.color, t), Lerp(a.uv, b.uv, t)};
}

// One polygon clipped by one half-plane (Sutherland-Hodgman).
void ClipPolygon(const std::vector<Vertex>& in, const HalfPlane& plane, std::vector<Vertex>& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const Vertex& a = in[i];
    const Vertex& b = in[(i + 1) % in.size()];
    float sa = plane.Side(a.position), sb = plane.Side(b.position);
    if (sa >= 0) out.push_back(a);
    if ((sa >= 0) != (sb >= 0)) out.push_back(Mix(a, b, sa / (sa - sb)));
  }
}

// A convex region: every half-plane must hold.
using Region = std::vector<HalfPlane>;

// Screen directions (y down) of the sweep's start for each origin.
float StartDegrees(FillOrigin origin) {
  switch (origin) {
    case FillOrigin::Bottom:
      return -90;
    case FillOrigin::Top:
      return 90;
    case FillOrigin::Left:
      return 180;
    case FillOrigin::Right:
      return 0;
  }
  return -90;
}

std::vector<Region> Regions(const PixelRect& rect, const FillShape& fill, float amount) {
  std::vector<Region> regions;
  switch (fill.method) {
    case FillMethod::Horizontal: {
      bool fromRight = fill.origin == FillOrigin::Right;
      float cut = fromRight ? rect.Right() - rect.w * amount : rect.x + rect.w * amount;
      regions.push_back({HalfPlane{{cut, 0}, {fromRight ? 1.0f : -1.0f, 0}}});
      break;
    }
    case FillMethod::Vertical: {
      bool fromTop = fill.origin == FillOrigin::Top;
      float cut = fromTop ? rect.y + rect.h * amount : rect.Bottom() - rect.h * amount;
      regions.push_back({HalfPlane{{0, cut}, {0, fromTop ? -1.0f : 1.0f}}});
      break;
    }
    case FillMethod::Radial360: {
      // Angles are taken in the rect's own 0..1 space (a y-up circle stretched onto the rect),
      // so a wide bar sweeps by its corners the way a square one does.
      Vec2 center{rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f};
      auto direction = [&](float degrees) {
        float r = degrees * kDeg2Rad;
        return Vec2{std::cos(r) * rect.w, -std::sin(r) * rect.h};
      };
      float sweep = amount * 360;
      // Wedges of at most 90 degrees are convex, so each is two half-planes.
      int pieces = std::max(1, int(std::ceil(sweep / 90 - 1e-4f)));
      float sign = fill.clockwise ? -1.0f : 1.0f;
      float start = StartDegrees(fill.origin);
      for (int i = 0; i < pieces; ++i) {
        float a = start + sign * sweep * float(i) / float(pieces);
        float b = start + sign * sweep * float(i + 1) / float(pieces);
        Vec2 da = direction(a), db = direction(b), mid = direction((a + b) * 0.5f);
        Vec2 na{-da.y, da.x}, nb{-db.y, db.x};
        if (Dot(na, mid) < 0) na = -na;
        if (Dot(nb, mid) < 0) nb = -nb;
        regions.push_back({HalfPlane{center, na}, HalfPlane{center, nb}});
      }
      break;
    }
  }
  return regions;
}

}  // namespace

void ClipMeshToFill(Mesh& mesh, const PixelRect& rect, const FillShape& fill) {
  float amount = Clamp01(fill.amount);
  if (amount >= 1) return;
  if (amount <= 0 || rect.w <= 0 || rect.h <= 0) {
    mesh.Clear();
    return;
  }
  Mesh out;
  std::vector<Vertex> poly, scratch;
  auto triangle = [&](int t, int k) -> const Vertex& {
    return mesh.indices.empty() ? mesh.vertices[size_t(t * 3 + k)]
                                : mesh.vertices[size_t(mesh.indices[size_t(t * 3 + k)])];
  };
  int triangles = int((mesh.indices.empty() ? mesh.vertices.size() : mesh.indices.size()) / 3);
  for (const Region& region : Regions(rect, fill, amount)) {
    for (int t = 0; t < triangles; ++t) {
      poly = {triangle(t, 0), triangle(t, 1), triangle(t, 2)};
      for (const HalfPlane& plane : region) {
        ClipPolygon(poly, plane, scratch);
        poly.swap(scratch);
        if (poly.size() < 3) break;
      }
      if (poly.size() < 3) continue;
      int first = int(out.vertices.size());
      for (const Vertex& v : poly) out.vertices.push_back(v);
      for (int i = 1; i + 1 < int(poly.size()); ++i)
        out.AddTriangle(first, first + i, first + i + 1);
    }
  }
  mesh = std::move(out);
}

}  // namespace ink
