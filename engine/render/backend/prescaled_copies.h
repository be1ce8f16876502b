#pragma once
// The software backend's copies of textures resampled to the size an upright quad shows them
// at, so the rasteriser copies them texel for texel instead of filtering every pixel of every
// frame: most sprites and panels hold their size on screen for many frames. A copy is made the
// second frame in a row a quad asks for it (a sprite growing or shrinking keeps the filter),
// or at once when a scene makes ready what it will draw (Make), and dropped when unused for a
// second or when its texture changes. Main thread only.
#include <cstdint>
#include <unordered_map>

#include "engine/render/backend/render_backend.h"
#include "engine/render/backend/soft_raster.h"

namespace ink {

class PrescaledCopies {
 public:
  static constexpr int64_t kKeepFrames = 60;             // unused this long, a copy goes
  static constexpr size_t kMaxBytes = size_t(64) << 20;  // all copies together
  // Texels resampled a frame, so a frame that asks for many copies (the layer dropped while
  // the camera shakes) spreads them out; a bigger one still goes alone.
  static constexpr size_t kTexelsPerFrame = size_t(1) << 19;

  // For a quad of four vertices as AppendQuad makes them (indices 0 1 2 0 2 3), upright and of
  // one colour, showing `source` (the texture `id`) at another size: the copy to draw instead,
  // with the quad to draw it with in `out` (the same place, its size rounded to whole pixels);
  // nullptr to draw the quad as it is. `frame` counts the backend's frames.
  const SoftImage* Find(TextureId id, const SoftImage& source, const Vertex* vertices,
                        const int* indices, int64_t frame, Vertex out[4]);
  // The copy Find would give for this quad, made now whatever the frame's budget: a scene
  // makes its quads' copies while it loads. One made ahead is kept until it is first drawn
  // (a panel may stay hidden for minutes), then like any other. False when no copy serves it.
  bool Make(TextureId id, const SoftImage& source, const Vertex* vertices, const int* indices,
            int64_t frame);
  // Drawing goes into a new layer from now on (see RenderBackend::BeginLayer) until
  // EndLayer. The copies drawn into the layer are kept while it is, however long they go
  // unused: the frame the layer is let go (the camera moves) needs them all at once.
  void BeginLayer() { ++layer_, intoLayer_ = true; }
  void EndLayer() { intoLayer_ = false; }
  // The texture's pixels changed, or it is gone: its copies go.
  void Forget(TextureId id);
  // Drops the copies unused for kKeepFrames frames, then the oldest past kMaxBytes.
  void Trim(int64_t frame);

  size_t bytes() const { return bytes_; }
  int made() const { return made_; }  // copies holding pixels

 private:
  struct Key {
    TextureId texture;
    int width = 0, height = 0;             // px on screen
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // the part shown, 0..1, left to right, top to bottom
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Copy {
    SoftImage image;  // empty until asked for two frames in a row
    int64_t lastUsed = -1;
    int streak = 0;      // frames in a row it was asked for
    bool ahead = false;  // made by Make and not drawn since
    int64_t layer = 0;   // the last layer it was drawn into (layer_ counts them from 1)
  };
  // Where a quad's copy would be drawn: the copy's key and the quad's top-left corner, px.
  struct Placed {
    Key key;
    float left = 0, top = 0;
  };

  // The copy a quad would be drawn from, if one serves it (see Find).
  static bool Place(TextureId id, const SoftImage& source, const Vertex* v, const int* indices,
                    Placed& out);
  void Fill(const Key& key, const SoftImage& source, Copy& copy);  // resamples into copy
  void Drop(const Copy& copy);                                     // its share of the counts

  std::unordered_map<Key, Copy, KeyHash> copies_;
  size_t bytes_ = 0;
  int made_ = 0;
  int64_t layer_ = 0;       // layers begun
  bool intoLayer_ = false;  // drawing into the layer
  int64_t madeFrame_ = -1;  // the frame texelsMade_ counts
  size_t texelsMade_ = 0;
};

}  // namespace ink
