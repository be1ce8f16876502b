#pragma once
// Sprites by name: "coin" is data/sprites/coin.svg (or .png when there is no SVG). A sprite's
// natural size is its picture size at 100 px per world unit, so a 64 px SVG is 0.64 units
// wide. SVGs are rasterised at the size they cover on screen (the texture cache rounds that
// to a bucket), so they stay sharp at any window size.
//
// Each render system gets one library, made on first use and gone with the system, so its
// textures never outlive the backend they belong to.
#include <map>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/backend/texture_cache.h"

namespace ink {

class SpriteLibrary {
 public:
  static constexpr float kPixelsPerUnit = 100;  // picture px per world unit at natural size

  // dataDir holds the sprites/ folder.
  SpriteLibrary(RenderBackend& backend, std::string dataDir);
  ~SpriteLibrary();
  SpriteLibrary(const SpriteLibrary&) = delete;
  SpriteLibrary& operator=(const SpriteLibrary&) = delete;

  // The library of the current runtime's render system, reading from the current data set
  // (or the built-in data folder); nullptr when there is no render system or backend.
  static SpriteLibrary* Current();

  // World units at natural size; {1, 1} for a picture that can't be read.
  Vec2 NaturalSize(const std::string& name);
  // A texture for drawing the sprite `screenPixels` px across (its longest side). A missing
  // or broken file gives the cache's magenta placeholder, logged once with its path.
  TextureId Texture(const std::string& name, float screenPixels);
  // The texture Texture would give if it is made already, else the null id: for drawing a
  // picture passing through sizes (a panel popping in) from one made at another.
  TextureId MadeTexture(const std::string& name, float screenPixels);
  // Texture's picture made ready ahead of its first draw (see TextureCache::Prefetch); true
  // when the texture is made.
  bool Prefetch(const std::string& name, float screenPixels, bool upload);
  // "sprites/NAME.svg" or "sprites/NAME.png", relative to the data folder; a name that
  // already ends in .svg or .png is taken as it is.
  std::string PathOf(const std::string& name);

  // A plain white disc filling its texture, for round particles: one quad each instead of a
  // many-sided fan.
  TextureId RoundDot();

  RenderBackend& backend() { return backend_; }
  const std::string& dataDir() const { return dataDir_; }
  TextureCache& cache() { return *cache_; }

  // For a library that is being replaced: keep textures when the backend is gone.
  void Abandon() {
    cache_->Forget();
    dot_ = {};
  }

 private:
  struct Entry {
    std::string path;
    bool svg = true;
    bool sized = false;
    Vec2 size{1, 1};  // world units
  };
  Entry& Find(const std::string& name);

  RenderBackend& backend_;
  std::string dataDir_;
  std::unique_ptr<TextureCache> cache_;
  std::map<std::string, Entry, std::less<>> entries_;
  TextureId dot_;
};

}  // namespace ink
