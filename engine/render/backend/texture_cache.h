#pragma once
// Loads pictures (SVG or PNG) into textures, once per file and size. An SVG is drawn at the
// size it will have on screen, rounded up to a size bucket so a sprite that grows by a few
// pixels doesn't rasterise again. A file that can't be read or decoded is logged once with its
// path and shows as a magenta placeholder: a missing sprite is plain to see, never a crash.
#include <map>
#include <string>
#include <utility>

#include "engine/render/backend/render_backend.h"

namespace ink {

class TextureCache {
 public:
  // Relative paths are read from rootDir (empty: the working directory). The backend must
  // outlive the cache.
  explicit TextureCache(RenderBackend& backend, std::string rootDir = "");
  ~TextureCache();  // destroys every texture it made
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // pixelSize: the longest side the picture will cover on screen, px; 0 keeps the file's own
  // size. Only SVGs follow it: a PNG is always its own size.
  TextureId Load(const std::string& path, int pixelSize = 0);
  // Gets the texture Load would make ready ahead of its first draw: asks the shared picture
  // decoder for it, and with `upload` makes the texture once the decoder has it. True when the
  // texture is made.
  bool Prefetch(const std::string& path, int pixelSize, bool upload);

  // The texture Load would give, if it is made already; the null id if not (nothing is read).
  TextureId Made(const std::string& path, int pixelSize) const;

  TextureId Placeholder();
  bool IsPlaceholder(TextureId texture) const {
    return !texture.IsNull() && texture == placeholder_;
  }
  int Count() const { return static_cast<int>(entries_.size()); }  // (file, bucket) pairs held
  void Clear();
  // Lets go of every texture without destroying it, for a backend that is gone already.
  void Forget();

  // The rasterising size for a wanted size: 8, 12, 16, 24, 32, 48, ... up to 4096; 0 stays 0.
  static int SizeBucket(int pixelSize);

 private:
  TextureId LoadFile(const std::string& fullPath, int bucket);
  std::string FullPath(const std::string& path) const;

  RenderBackend& backend_;
  std::string rootDir_;
  std::map<std::pair<std::string, int>, TextureId> entries_;
  TextureId placeholder_;
};

// The natural size of an SVG from its root element: width/height, else the viewBox. {0, 0}
// when the text says neither.
struct SvgSize {
  float width = 0, height = 0;
};
SvgSize ReadSvgSize(const std::string& svgText);
// Whether the text holds anything to draw (a path, a rect, ...).
bool HoldsSvgShape(const std::string& svgText);

}  // namespace ink
