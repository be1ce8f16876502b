/*
 * Decides which quads can be drawn from a picture already resampled to their size, and keeps those
 * pictures in a map keyed by texture, pixel size and the part shown. Find and Make both go through
 * Place, which tests the quad and works out the key; Fill then resamples, at once for Make and
 * within a frame's budget for Find. bytes_ and made_ cover just the entries that hold pixels, so
 * Drop has to run before such an entry is erased. Forget and Trim do the erasing, which ends the
 * life of any picture Find returned from it.
 */
#include "engine/render/backend/prescaled_copies.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ink {

namespace {

constexpr float kCornerSlack = 1.0f / 64;  // px: corners this close count as one

bool Near(float a, float b) {
  return std::abs(a - b) < kCornerSlack;
}

}  // namespace

size_t PrescaledCopies::KeyHash::operator()(const Key& k) const {
  // Two 32-bit values share each word, so a 3 by 5 copy goes in as 3 << 32 | 5, distinct from 5 by
  // 3.
  uint64_t h =
      HashBits(kHashSeed, (uint64_t(uint32_t(k.texture.index)) << 32) | k.texture.generation);
  h = HashBits(h, (uint64_t(uint32_t(k.width)) << 32) | uint32_t(k.height));
  for (float f : {k.u0, k.v0, k.u1, k.v1}) h = HashFloat(h, f);
  return size_t(h);
}

bool PrescaledCopies::Place(TextureId id, const SoftImage& source, const Vertex* v,
                            const int* indices, Placed& out) {
  static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
  if (!std::equal(indices, indices + 6, kQuad)) return false;
  for (int k = 1; k < 4; ++k)
    if (!(v[k].color == v[0].color)) return false;
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int k = 1; k < 4; ++k) {
    x0 = std::min(x0, v[k].position.x), x1 = std::max(x1, v[k].position.x);
    y0 = std::min(y0, v[k].position.y), y1 = std::max(y1, v[k].position.y);
  }
  // Upright: each vertex on its own corner of the box, with the picture's u following x and
  // its v following y.
  float u[2] = {}, vv[2] = {};  // [0]: left or top, [1]: right or bottom
  int seen = 0;
  for (int k = 0; k < 4; ++k) {
    const Vec2 p = v[k].position;
    const bool left = Near(p.x, x0), top = Near(p.y, y0);
    if (left == Near(p.x, x1) || top == Near(p.y, y1)) return false;  // inside, or no size
    const int column = left ? 0 : 1, row = top ? 0 : 1;
    if (seen & (1 << (column * 2 + row))) return false;  // two on one corner
    // Bits 0 to 3 of seen are top-left, bottom-left, top-right and bottom-right. The right
    // column's mask is therefore 0b1100 and the bottom row's 0b1010.
    const bool columnKnown = seen & (0b11 << (column * 2));
    const bool rowKnown = seen & (0b101 << row);
    if ((columnKnown && u[column] != v[k].uv.x) || (rowKnown && vv[row] != v[k].uv.y))
      return false;  // turned or sheared inside the quad
    u[column] = v[k].uv.x, vv[row] = v[k].uv.y;
    seen |= 1 << (column * 2 + row);
  }
  const float uLeft = u[0], uRight = u[1], vTop = vv[0], vBottom = vv[1];
  if (uLeft == uRight || vTop == vBottom) return false;

  const float w = x1 - x0, h = y1 - y0;
  const int width = int(std::lround(w)), height = int(std::lround(h));
  // One copy may take a quarter of the total, 16 MiB: 2048 by 2048 just fits.
  if (width < 1 || height < 1 || size_t(width) * size_t(height) * 4 > kMaxBytes / 4) return false;
  // Already one texel a pixel: the rasteriser copies it as it is.
  const float texelsAcross = std::abs(uRight - uLeft) * float(source.width);
  const float texelsDown = std::abs(vBottom - vTop) * float(source.height);
  if (std::abs(texelsAcross - w) < 1e-3f * w && std::abs(texelsDown - h) < 1e-3f * h) return false;
  // Centred where the quad was, its size whole pixels.
  out.key = Key{id, width, height, uLeft, vTop, uRight, vBottom};
  // A quad 10.4 px wide becomes 10 px and moves 0.2 px right; 10.5 rounds up to 11 and moves 0.25
  // px left.
  out.left = x0 + (w - float(width)) * 0.5f;
  out.top = y0 + (h - float(height)) * 0.5f;
  return true;
}

void PrescaledCopies::Fill(const Key& key, const SoftImage& source, Copy& copy) {
  copy.image.Resize(key.width, key.height);
  ResampleBilinear(source, key.u0, key.v0, key.u1, key.v1, copy.image);
  bytes_ += copy.image.pixels.size();
  ++made_;
}

const SoftImage* PrescaledCopies::Find(TextureId id, const SoftImage& source, const Vertex* v,
                                       const int* indices, int64_t frame, Vertex out[4]) {
  Placed placed;
  if (!Place(id, source, v, indices, placed)) return nullptr;
  const Key& key = placed.key;
  Copy& copy = copies_[key];
  // Several quads with one key in the same frame count once, and a skipped frame starts the streak
  // again at 1.
  if (copy.lastUsed != frame) copy.streak = copy.lastUsed == frame - 1 ? copy.streak + 1 : 1;
  copy.lastUsed = frame;
  copy.ahead = false;
  if (intoLayer_) copy.layer = layer_;
  if (madeFrame_ != frame) madeFrame_ = frame, texelsMade_ = 0;
  const size_t texels = size_t(key.width) * size_t(key.height);
  // The first copy of a frame passes at any size, or one above the budget would never be made. One
  // refused here keeps its streak and can be made the next frame.
  const bool inBudget = texelsMade_ == 0 || texelsMade_ + texels <= kTexelsPerFrame;
  if (copy.image.pixels.empty() && copy.streak >= 2 && frame > 0 && inBudget) {
    texelsMade_ += texels;
    Fill(key, source, copy);
  }
  if (copy.image.pixels.empty()) return nullptr;

  const float left = placed.left, top = placed.top;
  const float width = float(key.width), height = float(key.height);
  const Color c = v[0].color;
  out[0] = {{left, top}, c, {0, 0}};
  out[1] = {{left + width, top}, c, {1, 0}};
  out[2] = {{left + width, top + height}, c, {1, 1}};
  out[3] = {{left, top + height}, c, {0, 1}};
  return &copy.image;
}

bool PrescaledCopies::Make(TextureId id, const SoftImage& source, const Vertex* v,
                           const int* indices, int64_t frame) {
  Placed placed;
  if (!Place(id, source, v, indices, placed)) return false;
  Copy& copy = copies_[placed.key];
  if (copy.image.pixels.empty()) {
    Fill(placed.key, source, copy);
    copy.ahead = true;
  }
  copy.lastUsed = std::max(copy.lastUsed, frame);
  return true;
}

void PrescaledCopies::Drop(const Copy& copy) {
  if (copy.image.pixels.empty()) return;
  bytes_ -= copy.image.pixels.size();
  --made_;
}

void PrescaledCopies::Forget(TextureId id) {
  std::erase_if(copies_, [&](const auto& entry) {
    if (!(entry.first.texture == id)) return false;
    Drop(entry.second);
    return true;
  });
}

void PrescaledCopies::Trim(int64_t frame) {
  std::erase_if(copies_, [&](const auto& entry) {
    const Copy& copy = entry.second;
    // A copy last used in frame 100 stays through frame 160 and goes in 161. Layer 0 means never
    // drawn into a layer, hence the test above zero.
    if (copy.ahead || (copy.layer > 0 && copy.layer == layer_) ||
        copy.lastUsed >= frame - kKeepFrames)
      return false;
    Drop(entry.second);
    return true;
  });
  if (bytes_ <= kMaxBytes) return;
  // Age alone decides in this pass, so copies made ahead or held for the layer can go too.
  std::vector<std::pair<int64_t, Key>> made;
  for (const auto& [key, copy] : copies_)
    if (!copy.image.pixels.empty()) made.push_back({copy.lastUsed, key});
  std::sort(made.begin(), made.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [used, key] : made) {
    if (bytes_ <= kMaxBytes) break;
    auto it = copies_.find(key);
    Drop(it->second);
    copies_.erase(it);
  }
}

}  // namespace ink
