/*
 * Keeps one backend texture per picture file and size bucket, and reads sizes out of SVG text.
 * Load, Made and Prefetch build their keys alike from FullPath and SizeBucket, and must go on
 * doing so to find each other's entries. On a miss Load takes the picture from the shared decoder
 * if it was decoded ahead, else decodes it on the spot, and uploads it. Failed files share one
 * placeholder texture, which Clear has to treat apart.
 */
#include "engine/render/backend/texture_cache.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/backend/picture_decoder.h"

namespace ink {
namespace {

constexpr int kMinBucket = 8;
constexpr int kMaxBucket = 4096;

// Only text is lowered, so suffix must be given in lower case.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
        suffix[i]) {
      return false;
    }
  }
  return true;
}

// The value of attribute `name` inside one tag's text, or empty.
std::string Attribute(const std::string& tag, const std::string& name) {
  size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    // Keeps a search for "width" from matching inside "stroke-width".
    bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t eq = tag.find_first_not_of(" \t\r\n", at + name.size());
    if (startsWord && eq != std::string::npos && tag[eq] == '=') {
      size_t open = tag.find_first_not_of(" \t\r\n", eq + 1);
      if (open == std::string::npos || (tag[open] != '"' && tag[open] != '\'')) return {};
      size_t close = tag.find(tag[open], open + 1);
      if (close == std::string::npos) return {};
      return tag.substr(open + 1, close - open - 1);
    }
    at += name.size();
  }
  return {};
}

// "24", "24px", "24.5": a length in px; percentages and other units count as unknown (0).
float PixelLength(const std::string& text) {
  if (text.empty()) return 0;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  // What strtof leaves over is the unit: "24px" leaves "px" and passes, "100%" leaves "%" and
  // gives 0. Text without a number gives 0 as well.
  std::string unit(end);
  return (unit.empty() || unit == "px") && v > 0 ? v : 0;
}

}  // namespace

namespace {}  // namespace

bool HoldsSvgShape(const std::string& svgText) {
  for (const char* shape :
       {"<path", "<rect", "<circle", "<ellipse", "<line", "<polyline", "<polygon"})
    if (svgText.find(shape) != std::string::npos) return true;
  return false;
}

SvgSize ReadSvgSize(const std::string& svgText) {
  size_t open = svgText.find("<svg");
  if (open == std::string::npos) return {};
  size_t close = svgText.find('>', open);
  if (close == std::string::npos) return {};
  std::string tag = svgText.substr(open + 4, close - open - 4);
  SvgSize size{PixelLength(Attribute(tag, "width")), PixelLength(Attribute(tag, "height"))};
  // One usable side isn't enough; the viewBox then supplies both. With width="100%" and
  // viewBox="0,0,48,32" the commas become spaces and the result is 48 by 32.
  if (size.width > 0 && size.height > 0) return size;
  std::string box = Attribute(tag, "viewBox");
  for (char& c : box) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(box);
  float x, y, w, h;
  if (in >> x >> y >> w >> h && w > 0 && h > 0) return {w, h};
  return {};
}

TextureCache::TextureCache(RenderBackend& backend, std::string rootDir)
    : backend_(backend), rootDir_(std::move(rootDir)) {}

TextureCache::~TextureCache() {
  Clear();
}

void TextureCache::Clear() {
  for (auto& [key, texture] : entries_) {
    // Several failed files can hold the placeholder's id, so it is skipped here and destroyed once
    // below.
    if (texture != placeholder_) backend_.DestroyTexture(texture);
  }
  entries_.clear();
  if (!placeholder_.IsNull()) backend_.DestroyTexture(placeholder_);
  placeholder_ = {};
}

// The destructor still runs Clear later, but finds no entries and a null placeholder, so it makes
// no call to the backend.
void TextureCache::Forget() {
  entries_.clear();
  placeholder_ = {};
}

// Tries 8, 12, 16, 24 and so on and takes the first that is big enough: 13 gives 16, 20 gives 24.
// Anything above 4096 is cut to 4096.
int TextureCache::SizeBucket(int pixelSize) {
  if (pixelSize <= 0) return 0;
  // Powers of two and the halves between them: never more than half a size too big.
  for (int p = kMinBucket; p < kMaxBucket; p *= 2) {
    if (p >= pixelSize) return p;
    if (p + p / 2 >= pixelSize) return p + p / 2;
  }
  return kMaxBucket;
}

// Made at first need, and made again if needed after Clear or Forget.
TextureId TextureCache::Placeholder() {
  if (placeholder_.IsNull()) {
    constexpr int kSide = 8;
    std::vector<uint8_t> magenta(kSide * kSide * 4);
    for (size_t i = 0; i < magenta.size(); i += 4) {
      magenta[i] = 255, magenta[i + 1] = 0, magenta[i + 2] = 255, magenta[i + 3] = 255;
    }
    placeholder_ = backend_.CreateTexture(kSide, kSide, magenta.data(), kSide * 4);
  }
  return placeholder_;
}

TextureId TextureCache::Load(const std::string& path, int pixelSize) {
  const std::string fullPath = FullPath(path);
  bool svg = EndsWithNoCase(path, ".svg");
  // Files other than SVGs get bucket 0 whatever size is asked for, so all sizes share one entry.
  int bucket = svg ? SizeBucket(pixelSize) : 0;
  auto key = std::make_pair(fullPath, bucket);
  if (auto found = entries_.find(key); found != entries_.end()) return found->second;
  TextureId texture = LoadFile(fullPath, bucket);
  // A failure is remembered too, so a missing file logs once rather than every frame.
  if (texture.IsNull()) texture = Placeholder();
  entries_[key] = texture;
  return texture;
}

TextureId TextureCache::Made(const std::string& path, int pixelSize) const {
  const int bucket = EndsWithNoCase(path, ".svg") ? SizeBucket(pixelSize) : 0;
  auto found = entries_.find({FullPath(path), bucket});
  return found == entries_.end() ? TextureId{} : found->second;
}

// Null means a decoding error, logged here, or a texture the backend didn't make. Load turns both
// into the placeholder.
TextureId TextureCache::LoadFile(const std::string& fullPath, int bucket) {
  // Decoded ahead of time when a scene asked for it while it loaded.
  std::optional<DecodedPicture> ahead = PictureDecoder::Shared().Take(fullPath, bucket);
  DecodedPicture picture = ahead ? std::move(*ahead) : DecodePicture(fullPath, bucket);
  if (!picture.error.empty()) {
    LogError(picture.error);
    return {};
  }
  return backend_.CreateTexture(picture.width, picture.height, picture.rgba.data(),
                                picture.width * 4);
}

std::string TextureCache::FullPath(const std::string& path) const {
  if (!rootDir_.empty() && !path.empty() && path[0] != '/') return rootDir_ + "/" + path;
  return path;
}

// True also for a picture that failed, since Load stores the placeholder under its key. Without
// upload no texture is made here, so the answer is true only if the entry exists already.
bool TextureCache::Prefetch(const std::string& path, int pixelSize, bool upload) {
  const std::string fullPath = FullPath(path);
  const int bucket = EndsWithNoCase(path, ".svg") ? SizeBucket(pixelSize) : 0;
  if (entries_.count({fullPath, bucket})) return true;
  PictureDecoder& decoder = PictureDecoder::Shared();
  if (upload && decoder.Ready(fullPath, bucket)) {
    Load(path, pixelSize);
    return true;
  }
  decoder.Request(fullPath, bucket);
  return false;
}

}  // namespace ink
