/*
 * Does the work shared by the backends: the public methods check their arguments, keep the clip
 * stack and the counters, then hand over to the Do... virtuals and ApplyClip. Shapes are built as
 * triangles in the one scratch_ mesh and go through DrawMesh to DrawTriangles, where draws are
 * counted. A frame runs from BeginFrame or BeginFrameFromLayer to EndFrame, and clips pushed in a
 * frame or a layer must be popped before it ends. Saving a picture and choosing a backend by kind
 * are here as well.
 */
#include "engine/render/backend/render_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/render/backend/backends.h"

namespace ink {

RenderBackend::~RenderBackend() = default;

// Only the per-frame counters restart; the totals run on. The clip is lifted before DoBeginFrame,
// so the backend starts with none in force.
void RenderBackend::BeginFrame(Color clear) {
  INK_CHECK(clipStack_.empty(), "PushClip without PopClip in the last frame");
  clipStack_.clear();
  ApplyClip(nullptr);
  stats_.frameDrawCalls = 0;
  stats_.frameTriangles = 0;
  DoBeginFrame(clear);
}

// The frame counters are not reset here: draws into a layer made ahead of BeginFrameFromLayer stay
// in the totals but drop out of that frame's numbers.
bool RenderBackend::BeginLayer(Color clear) {
  INK_CHECK(clipStack_.empty(), "a layer begins with no clip");
  ApplyClip(nullptr);
  return DoBeginLayer(clear);
}

void RenderBackend::EndLayer() {
  INK_CHECK(clipStack_.empty(), "PushClip without PopClip in the layer");
  DoEndLayer();
}

// HasLayer asks about the present output size, so after a resize the layer has to be drawn again
// before this call.
void RenderBackend::BeginFrameFromLayer() {
  INK_CHECK(HasLayer(), "a frame from a layer the backend does not hold at its size");
  INK_CHECK(clipStack_.empty(), "PushClip without PopClip in the last frame");
  clipStack_.clear();
  ApplyClip(nullptr);
  stats_.frameDrawCalls = 0;
  stats_.frameTriangles = 0;
  DoBeginFrameFromLayer();
}

void RenderBackend::EndFrame() {
  DoEndFrame();
  ++stats_.frames;
}

void RenderBackend::DrawTriangles(const Vertex* vertices, int n, const int* indices, int ni,
                                  TextureId texture) {
  INK_CHECK(vertices || n == 0);
  INK_CHECK(ni > 0 ? ni % 3 == 0 : n % 3 == 0);
  if (n == 0) return;
  // A quad of 4 vertices and 6 indices counts as 2 triangles, and so do 6 vertices without
  // indices.
  int triangles = (ni > 0 ? ni : n) / 3;
  ++stats_.frameDrawCalls, ++stats_.totalDrawCalls;
  stats_.frameTriangles += triangles;
  stats_.totalTriangles += triangles;
  // The shape helpers pass pointers into scratch_, which the next shape overwrites, so a backend
  // that draws later has to copy what it needs.
  DoDrawTriangles(vertices, n, indices, ni, texture);
}

void RenderBackend::DrawMesh(const Mesh& mesh, TextureId texture) {
  DrawTriangles(mesh.vertices.data(), static_cast<int>(mesh.vertices.size()), mesh.indices.data(),
                static_cast<int>(mesh.indices.size()), texture);
}

void RenderBackend::DrawPolyline(std::span<const Vec2> points, const PolylineStyle& style) {
  INK_CHECK(style.widths.empty() || style.widths.size() == points.size());
  INK_CHECK(style.colors.empty() || style.colors.size() == points.size());
  if (points.empty()) return;
  std::span<const float> widths = style.widths;
  std::span<const Color> colors = style.colors;
  // Start/end values run along the length, not the point count, so uneven spacing still
  // gives an even taper and gradient.
  if (widths.empty() || colors.empty()) {
    // Points at x 0, 10 and 40 come out as 0, 0.25 and 1, so a width going from 4 to 8 is 5 at the
    // middle point.
    scratchAlong_.assign(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i) {
      scratchAlong_[i] = scratchAlong_[i - 1] + Distance(points[i - 1], points[i]);
    }
    float total = scratchAlong_.back();
    // A single point, or points all in one place, have no length; they take the start values
    // instead of dividing by zero.
    for (float& a : scratchAlong_) a = total > 0 ? a / total : 0;
    if (widths.empty()) {
      scratchWidths_.clear();
      for (float t : scratchAlong_)
        scratchWidths_.push_back(Lerp(style.startWidth, style.endWidth, t));
      widths = scratchWidths_;
    }
    if (colors.empty()) {
      scratchColors_.clear();
      for (float t : scratchAlong_)
        scratchColors_.push_back(Lerp(style.startColor, style.endColor, t));
      colors = scratchColors_;
    }
  }
  scratch_.Clear();
  AppendPolyline(scratch_, points, widths, colors, style.roundCaps);
  DrawMesh(scratch_);
}

void RenderBackend::DrawLine(Vec2 from, Vec2 to, float width, Color color) {
  const Vec2 points[2] = {from, to};
  PolylineStyle style;
  style.startWidth = style.endWidth = width;
  style.startColor = style.endColor = color;
  DrawPolyline(points, style);
}

void RenderBackend::DrawCircle(Vec2 center, float radius, Color color) {
  scratch_.Clear();
  AppendDisc(scratch_, center, radius, color);
  DrawMesh(scratch_);
}

void RenderBackend::DrawRing(Vec2 center, float radius, float thickness, Color color,
                             float startDegrees, float sweepDegrees) {
  scratch_.Clear();
  AppendRing(scratch_, center, radius, thickness, color, startDegrees, sweepDegrees);
  DrawMesh(scratch_);
}

void RenderBackend::DrawRoundedRect(const PixelRect& rect, float cornerRadius, Color color) {
  DrawRoundedRect(rect, cornerRadius, color, color);
}

void RenderBackend::DrawRoundedRect(const PixelRect& rect, float cornerRadius, Color color,
                                    Color bottomColor) {
  scratch_.Clear();
  AppendRoundedRect(scratch_, rect, cornerRadius, color, bottomColor);
  DrawMesh(scratch_);
}

void RenderBackend::DrawQuad(TextureId texture, const std::array<Vec2, 4>& corners, Color tint,
                             const PixelRect& uv, bool flipX, bool flipY) {
  scratch_.Clear();
  AppendQuad(scratch_, corners, tint, uv, flipX, flipY);
  DrawMesh(scratch_, texture);
}

void RenderBackend::DrawQuad(TextureId texture, const PixelRect& rect, Color tint) {
  DrawQuad(texture, QuadCorners(rect), tint);
}

void RenderBackend::PrepareQuad(TextureId texture, const std::array<Vec2, 4>& corners,
                                const PixelRect& uv, bool flipX, bool flipY) {
  if (texture.IsNull()) return;
  scratch_.Clear();
  // The tint makes no difference to PrescaledCopies: it asks that the four vertices share one
  // colour and leaves that colour out of its key, so the copy serves a later draw in any tint.
  AppendQuad(scratch_, corners, Color::White(), uv, flipX, flipY);
  DoPrepareQuad(scratch_.vertices.data(), scratch_.indices.data(), texture);
}

void RenderBackend::PushClip(const PixelRect& rect) {
  // The stored rectangle is already cut by those below it, so PopClip can restore the outer clip
  // from the new top alone.
  clipStack_.push_back(clipStack_.empty() ? rect : Intersect(clipStack_.back(), rect));
  ApplyClip(&clipStack_.back());
}

void RenderBackend::PopClip() {
  INK_CHECK(!clipStack_.empty(), "PopClip without PushClip");
  clipStack_.pop_back();
  ApplyClip(clipStack_.empty() ? nullptr : &clipStack_.back());
}

bool RenderBackend::ReadPixels(RgbaImage& out) {
  return DoReadPixels(out);
}

bool RenderBackend::SavePng(const std::string& path) {
  RgbaImage image;
  if (!ReadPixels(image)) {
    LogError(Format("screenshot: nothing to save to '{}': this backend keeps no pixels", path));
    return false;
  }
  // The surface borrows the pixels without copying them, so image has to outlive it;
  // SDL_FreeSurface leaves them alone.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      image.pixels.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    LogError(Format("screenshot: cannot save '{}': {}", path, SDL_GetError()));
    return false;
  }
  int result = IMG_SavePNG(surface, path.c_str());
  SDL_FreeSurface(surface);
  if (result != 0) {
    LogError(Format("screenshot: cannot save '{}': {}", path, IMG_GetError()));
    return false;
  }
  return true;
}

std::array<Vec2, 4> QuadCorners(const PixelRect& rect, float rotationDegrees, Vec2 pivot) {
  Vec2 origin{rect.x + rect.w * pivot.x, rect.y + rect.h * pivot.y};
  std::array<Vec2, 4> corners = {Vec2{rect.x, rect.y}, Vec2{rect.Right(), rect.y},
                                 Vec2{rect.Right(), rect.Bottom()}, Vec2{rect.x, rect.Bottom()}};
  // With the default pivot a 100 by 50 rect at 10, 20 turns about 60, 45, and 90 degrees takes its
  // top-left corner to 85, -5. Without a turn the corners skip this arithmetic and its rounding.
  if (rotationDegrees != 0) {
    // Rotate() turns counter-clockwise with y up, which is clockwise on a y-down screen.
    for (Vec2& c : corners) c = origin + Rotate(c - origin, rotationDegrees);
  }
  return corners;
}

std::unique_ptr<RenderBackend> CreateRenderBackend(BackendKind kind, const BackendDef& def) {
  switch (kind) {
    case BackendKind::Window:
      return CreateSdlWindowBackend(def);
    case BackendKind::Software:
      return CreateSoftwareBackend(def);
    case BackendKind::Null:
      return CreateNullBackend(def);
  }
  // Reached only with a value outside the three kinds.
  return nullptr;
}

}  // namespace ink
