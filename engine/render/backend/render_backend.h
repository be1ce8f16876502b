#pragma once
// The low-level 2D drawing layer: everything on screen is triangles with a colour per vertex
// and an optional texture. It knows nothing of objects, scenes or cameras.
//
// Coordinates are pixels of the output with the origin at the TOP-LEFT corner, x to the right
// and y DOWN. Angles in degrees; positive turns clockwise on screen (because y points down).
// The camera layer above flips its world (y up) into this.
//
// Three backends sit behind one interface: an SDL window, a software surface that needs no
// display at all (screenshots, pixel tests), and one that draws nothing but counts calls.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/backend/draw_geometry.h"

namespace ink {

// A texture owned by one backend, as an engine handle (engine/core/handle.h): the null id
// draws untextured, and a destroyed texture's id never comes back to life, in any backend.
using TextureId = Handle<struct TextureTag>;

struct PixelSize {
  int width = 0;
  int height = 0;
  constexpr bool operator==(const PixelSize&) const = default;
};

// An 8-bit RGBA picture, rows from the top, 4 bytes a pixel, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
  };
  Rgba At(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

enum class BackendKind : uint8_t {
  Window,    // an SDL window with an SDL_Renderer, vsync and frame pacing
  Software,  // an RGBA surface in memory; no video driver needed
  Null,      // draws nothing, counts calls: the fastest headless runs
};

struct BackendDef {
  int width = 1280;         // px; the window's first size, or the surface's size
  int height = 720;         // px
  int minWidth = 640;       // px, Window only: the smallest the player can resize to
  int minHeight = 360;      // px, Window only
  bool resizable = true;    // Window only
  bool fullscreen = false;  // Window only: start in desktop fullscreen
  bool vsync = true;        // Window only
  float targetFps = 60;     // Window only: frames are paced to this when vsync can't do it
  std::string title = "Inkfall";
};

// What a backend was asked to do; every backend keeps these, the null backend does nothing
// else. Frame counters are reset by BeginFrame.
struct BackendStats {
  int64_t frames = 0;           // EndFrame calls since creation
  int frameDrawCalls = 0;       // DrawTriangles calls this frame
  int frameTriangles = 0;       // triangles submitted this frame
  int64_t totalDrawCalls = 0;   // since creation
  int64_t totalTriangles = 0;   // since creation
  int64_t texturesCreated = 0;  // since creation
  int liveTextures = 0;
  int prescaledCopies = 0;  // software: pictures held resampled to the size they are shown at
  // Window, the last EndFrame, s: handing the frame's drawing to the renderer, our pacing
  // wait, and presenting (vsync's wait included).
  double lastFlushSeconds = 0;
  double lastWaitSeconds = 0;
  double lastPresentSeconds = 0;
};

struct PolylineStyle {
  // Widths in px, interpolated along the line's length; `widths` (one per point) wins when set.
  float startWidth = 4;
  float endWidth = 4;
  std::span<const float> widths;
  // Colours, a gradient along the line's length; `colors` (one per point) wins when set.
  Color startColor = Color::White();
  Color endColor = Color::White();
  std::span<const Color> colors;
  bool roundCaps = true;  // false: the line stops flat at its end points
};

class RenderBackend {
 public:
  virtual ~RenderBackend();
  RenderBackend(const RenderBackend&) = delete;
  RenderBackend& operator=(const RenderBackend&) = delete;

  virtual BackendKind Kind() const = 0;
  virtual PixelSize Size() const = 0;  // output in pixels (a window's drawable, not its points)

  void BeginFrame(Color clear);  // clears everything, clip included
  void EndFrame();               // presents; a window waits here for the next frame slot

  // The layer: a picture kept from frame to frame, for the part of a scene that stands still.
  // BeginLayer clears it to `clear` and sends drawing there until EndLayer; false when this
  // backend keeps no layer (nothing is drawn there then). BeginFrameFromLayer starts a frame
  // as BeginFrame does, but as a copy of the layer instead of a clear; the layer must have
  // been drawn at the output's present size.
  bool BeginLayer(Color clear);
  void EndLayer();
  void BeginFrameFromLayer();
  bool HasLayer() const { return HasLayerOfSize(Size()); }

  // The one primitive. `indices` index into `vertices`, three a triangle; with no indices
  // (ni == 0) the vertices are taken three at a time. Coordinates in px, uv in 0..1.
  void DrawTriangles(const Vertex* vertices, int n, const int* indices, int ni, TextureId texture);
  void DrawMesh(const Mesh& mesh, TextureId texture = {});

  // Shapes, all built on DrawTriangles. Radii and widths in px.
  void DrawPolyline(std::span<const Vec2> points, const PolylineStyle& style);
  void DrawLine(Vec2 from, Vec2 to, float width, Color color);  // round caps
  void DrawCircle(Vec2 center, float radius, Color color);      // filled
  // A band between radius - thickness and radius; a partial ring sweeps clockwise from
  // startDegrees (0 = pointing right) through sweepDegrees.
  void DrawRing(Vec2 center, float radius, float thickness, Color color, float startDegrees = 0,
                float sweepDegrees = 360);
  // Filled, corners rounded by cornerRadius (clamped to half the shorter side); the colour runs
  // from `color` at the top to `bottomColor` at the bottom when one is given.
  void DrawRoundedRect(const PixelRect& rect, float cornerRadius, Color color);
  void DrawRoundedRect(const PixelRect& rect, float cornerRadius, Color color, Color bottomColor);
  // A textured quad; corners go top-left, top-right, bottom-right, bottom-left of the picture,
  // so any rotation is just other corners (see QuadCorners). uv is a sub-rectangle of the
  // texture in 0..1; flips mirror the picture inside the quad.
  void DrawQuad(TextureId texture, const std::array<Vec2, 4>& corners, Color tint = Color::White(),
                const PixelRect& uv = {0, 0, 1, 1}, bool flipX = false, bool flipY = false);
  void DrawQuad(TextureId texture, const PixelRect& rect, Color tint = Color::White());
  // Makes ready now what the first DrawQuad of these corners would make on its own (the
  // software backend's copy of the picture at that size on screen), so a scene pays for it
  // while it loads rather than on its first frames. Draws nothing.
  void PrepareQuad(TextureId texture, const std::array<Vec2, 4>& corners,
                   const PixelRect& uv = {0, 0, 1, 1}, bool flipX = false, bool flipY = false);

  // Clip rectangles nest: each push intersects with the one before. Pops must match pushes.
  void PushClip(const PixelRect& rect);
  void PopClip();
  int ClipDepth() const { return static_cast<int>(clipStack_.size()); }

  // Textures. Pixels are 8-bit RGBA rows from the top (pitch in bytes; 0 means width * 4),
  // straight (not premultiplied) alpha. Null pixels make a transparent texture.
  // A failure (out of memory, a size the renderer can't hold) logs and returns the null id.
  virtual TextureId CreateTexture(int width, int height, const uint8_t* rgba, int pitch) = 0;
  // Replaces a region's pixels; false for a dead id or a region outside the texture.
  virtual bool UpdateTexture(TextureId texture, int x, int y, int width, int height,
                             const uint8_t* rgba, int pitch) = 0;
  virtual void DestroyTexture(TextureId texture) = 0;
  virtual bool IsTexture(TextureId texture) const = 0;
  virtual PixelSize TextureSize(TextureId texture) const = 0;  // {0, 0} for a dead id

  // The picture drawn so far this frame. Call it after drawing and before EndFrame (a window's
  // back buffer is undefined after presenting). False when there is nothing to read (null
  // backend) or the renderer refused.
  bool ReadPixels(RgbaImage& out);
  // ReadPixels written as a PNG file; failures log a line naming the path.
  bool SavePng(const std::string& path);

  const BackendStats& Stats() const { return stats_; }

 protected:
  RenderBackend() = default;

  virtual void DoBeginFrame(Color clear) = 0;
  virtual void DoEndFrame() = 0;
  virtual bool DoBeginLayer(Color) { return false; }
  virtual void DoEndLayer() {}
  virtual void DoBeginFrameFromLayer() {}
  virtual bool HasLayerOfSize(PixelSize) const { return false; }
  virtual void DoDrawTriangles(const Vertex* vertices, int n, const int* indices, int ni,
                               TextureId texture) = 0;
  virtual void DoPrepareQuad(const Vertex* /*vertices*/, const int* /*indices*/,
                             TextureId /*texture*/) {}  // four vertices, six indices
  virtual void ApplyClip(const PixelRect* rect) = 0;    // nullptr: no clip
  virtual bool DoReadPixels(RgbaImage& out) = 0;

  void CountTextureCreated() { ++stats_.texturesCreated, ++stats_.liveTextures; }
  void CountTextureDestroyed() { --stats_.liveTextures; }
  void CountPrescaledCopies(int n) { stats_.prescaledCopies = n; }
  void NoteEndFrame(double flush, double wait, double present) {
    stats_.lastFlushSeconds = flush, stats_.lastWaitSeconds = wait,
    stats_.lastPresentSeconds = present;
  }

 private:
  BackendStats stats_;
  std::vector<PixelRect> clipStack_;
  // Reused by the shape helpers so a frame of shapes allocates nothing.
  Mesh scratch_;
  std::vector<float> scratchWidths_;
  std::vector<Color> scratchColors_;
  std::vector<float> scratchAlong_;
};

// The corners of `rect` turned by rotationDegrees about a pivot given in 0..1 of the rect
// (0.5, 0.5 is its centre), in the order DrawQuad wants.
std::array<Vec2, 4> QuadCorners(const PixelRect& rect, float rotationDegrees = 0,
                                Vec2 pivot = {0.5f, 0.5f});

// Null when the backend can't start (no display, no renderer); the reason is logged.
std::unique_ptr<RenderBackend> CreateRenderBackend(BackendKind kind, const BackendDef& def = {});

}  // namespace ink
