/*
 * Turns sprite names into file paths, sizes in world units and textures, for one render backend
 * and one data folder. Current finds or makes the library that belongs to the running render
 * system, and makes a new one when the backend or folder has changed. The other calls resolve a
 * name once through Find, then go to the texture cache with the path and a pixel size.
 */
#include "engine/render/sprite_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/render/render_system.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace ink {
namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  std::string_view x(suffix);
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

// A library is owned by a collector closure of its render system, so it dies with the
// system; the table only finds it again.
struct Binding {
  // Compared by address only; nulled once the library has been replaced.
  const RenderSystem* system = nullptr;
  std::weak_ptr<SpriteLibrary> library;
  int collector = 0;
};
std::vector<Binding>& Bindings() {
  static std::vector<Binding> bindings;
  return bindings;
}

}  // namespace

SpriteLibrary::SpriteLibrary(RenderBackend& backend, std::string dataDir)
    : backend_(backend),
      dataDir_(std::move(dataDir)),
      cache_(std::make_unique<TextureCache>(backend, dataDir_)) {}

SpriteLibrary::~SpriteLibrary() {
  if (!dot_.IsNull()) backend_.DestroyTexture(dot_);
}

TextureId SpriteLibrary::RoundDot() {
  // Made on first use, and again if the backend no longer knows the handle.
  if (dot_.IsNull() || !backend_.IsTexture(dot_)) {
    constexpr int kSide = 64;  // px; particles rarely cover more
    std::vector<uint8_t> pixels(kSide * kSide * 4, 255);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        float d =
            Distance(Vec2{float(x) + 0.5f, float(y) + 0.5f}, Vec2{kSide / 2.0f, kSide / 2.0f});
        // A one-pixel soft edge so small dots stay round.
        pixels[size_t(y * kSide + x) * 4 + 3] = uint8_t(Clamp01(kSide / 2.0f - d + 0.5f) * 255);
      }
    dot_ = backend_.CreateTexture(kSide, kSide, pixels.data(), kSide * 4);
  }
  return dot_;
}

SpriteLibrary* SpriteLibrary::Current() {
  RenderSystem* rs = RenderSystem::Get();
  if (!rs || !rs->backend()) return nullptr;
  DataSet* data = CurrentDataSet();
  std::string dir = data ? data->root() : std::string(INKFALL_DEFAULT_DATA_DIR);

  auto& bindings = Bindings();
  // Dropping dead entries first means the lock below yields a library, and a new system at a dead
  // one's address is not matched to the old entry.
  std::erase_if(bindings, [](const Binding& b) { return b.library.expired(); });
  for (Binding& b : bindings) {
    if (b.system != rs) continue;
    std::shared_ptr<SpriteLibrary> lib = b.library.lock();
    // The raw pointer lasts only while the collector holds the library, so callers should ask
    // again rather than keep it across a backend or folder change.
    if (&lib->backend() == rs->backend() && lib->dataDir() == dir) return lib.get();
    // The backend or the data folder changed under this system: start a new library. The old
    // backend may already be gone, so its textures are left rather than destroyed.
    if (&lib->backend() == rs->backend())
      lib->cache().Clear();
    else
      lib->Abandon();
    rs->RemoveCollector(b.collector);
    // Erasing here would upset the loop; a null system no longer matches, and the entry goes in a
    // later call once its library has expired.
    b.system = nullptr;
  }
  auto lib = std::make_shared<SpriteLibrary>(*rs->backend(), dir);
  // The collector draws nothing: its capture is what keeps the library alive after this function
  // returns.
  int id = rs->AddCollector([keep = lib](RenderSystem&) {});
  bindings.push_back({rs, lib, id});
  return lib.get();
}

std::string SpriteLibrary::PathOf(const std::string& name) {
  return Find(name).path;
}

SpriteLibrary::Entry& SpriteLibrary::Find(const std::string& name) {
  // The first answer for a name is kept, so a file added later under a bare name does not change
  // its path.
  if (auto it = entries_.find(name); it != entries_.end()) return it->second;
  Entry e;
  if (EndsWith(name, ".svg") || EndsWith(name, ".png")) {
    e.path = "sprites/" + name;
    e.svg = EndsWith(name, ".svg");
  } else {
    // The error code keeps a failed lookup from throwing. SVG wins when both files exist, and is
    // also assumed when neither does.
    std::error_code ec;
    bool hasSvg = std::filesystem::exists(dataDir_ + "/sprites/" + name + ".svg", ec);
    bool hasPng = !hasSvg && std::filesystem::exists(dataDir_ + "/sprites/" + name + ".png", ec);
    e.svg = !hasPng;
    e.path = "sprites/" + name + (hasPng ? ".png" : ".svg");
  }
  return entries_.emplace(name, std::move(e)).first->second;
}

Vec2 SpriteLibrary::NaturalSize(const std::string& name) {
  Entry& e = Find(name);
  if (e.sized) return e.size;
  // Marked before reading, so a file that fails is not read again on every call; the size then
  // stays as the entry began.
  e.sized = true;
  if (e.svg) {
    std::ifstream in(dataDir_ + "/" + e.path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    SvgSize s = ReadSvgSize(text.str());
    if (s.width > 0 && s.height > 0) e.size = {s.width / kPixelsPerUnit, s.height / kPixelsPerUnit};
  } else if (cache_) {
    TextureId t = cache_->Load(e.path);
    PixelSize s = backend_.TextureSize(t);
    // A placeholder's dimensions say nothing about the sprite, so they are not taken as its size.
    if (!cache_->IsPlaceholder(t) && s.width > 0)
      e.size = {float(s.width) / kPixelsPerUnit, float(s.height) / kPixelsPerUnit};
  }
  return e.size;
}

TextureId SpriteLibrary::Texture(const std::string& name, float screenPixels) {
  if (!cache_) return {};
  Entry& e = Find(name);
  // Rounds up and bounds the request: 40.2 asks for 41, 0 for 1 and 9000 for 4096. Only SVGs use
  // it; a PNG passes 0, whatever its size on screen.
  int px = std::clamp(int(std::ceil(screenPixels)), 1, 4096);
  return cache_->Load(e.path, e.svg ? px : 0);
}

TextureId SpriteLibrary::MadeTexture(const std::string& name, float screenPixels) {
  if (!cache_) return {};
  Entry& e = Find(name);
  // Rounded just as in Texture, so both ask the cache for the same path and size.
  int px = std::clamp(int(std::ceil(screenPixels)), 1, 4096);
  return cache_->Made(e.path, e.svg ? px : 0);
}

bool SpriteLibrary::Prefetch(const std::string& name, float screenPixels, bool upload) {
  // Without a cache there is nothing to wait for, so the answer is ready.
  if (!cache_) return true;
  Entry& e = Find(name);
  int px = std::clamp(int(std::ceil(screenPixels)), 1, 4096);
  return cache_->Prefetch(e.path, e.svg ? px : 0, upload);
}

}  // namespace ink
