/*
 * Decodes picture files into tightly packed RGBA, on worker threads or on the thread that needs
 * the result. Request enters a job in jobs_ and its key in queue_; a worker, Finish or Take
 * removes the key and runs DecodePicture with the mutex released. The finished picture waits in
 * jobs_ until Take collects it or Shutdown clears it. Both containers are guarded by mutex_.
 */
#include "engine/render/backend/picture_decoder.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/format.h"
#include "engine/render/backend/svg_gradient_units.h"
#include "engine/render/backend/texture_cache.h"

namespace ink {
namespace {

constexpr int kWorkers = 2;

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// The cast matters: tolower is undefined for negative values, which a plain char can hold in a
// non-ASCII name.
bool IsSvgPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".svg";
}

}  // namespace

// A bucket above 0 asks for an SVG drawn with its longer side that many pixels; otherwise the
// picture loads at its own size. A failure comes back as text in error, with no pixels.
DecodedPicture DecodePicture(const std::string& fullPath, int bucket) {
  DecodedPicture out;
  std::string bytes;
  if (!ReadWholeFile(fullPath, bytes)) {
    out.error = Format("texture: cannot read '{}': no such file or no permission", fullPath);
    return out;
  }
  if (IsSvgPath(fullPath)) bytes = GradientFractionsAsPercent(bytes);
  // The stream reads straight from bytes without copying them, so bytes must stay unchanged until
  // the stream is closed.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = nullptr;
  if (bucket > 0) {
    SvgSize natural = ReadSvgSize(bytes);
    // Neither a size nor a shape to measure: SDL_image would refuse it too, and lose a block of
    // memory doing so.
    if (!(natural.width > 0 && natural.height > 0) && !HoldsSvgShape(bytes)) {
      SDL_RWclose(rw);
      out.error = Format("texture: cannot decode '{}': the picture has no size and nothing to draw",
                         fullPath);
      return out;
    }
    int w = bucket, h = 0;  // unknown shape: SDL_image keeps the aspect from the width
    if (natural.width > 0 && natural.height > 0) {
      // A 200 by 100 picture in bucket 64 has scale 0.32 and becomes 64 by 32. The floor of 1
      // keeps a very thin picture from rounding to no height or width.
      float scale = bucket / std::max(natural.width, natural.height);
      w = std::max(1, static_cast<int>(std::lround(natural.width * scale)));
      h = std::max(1, static_cast<int>(std::lround(natural.height * scale)));
    }
#if SDL_IMAGE_VERSION_ATLEAST(2, 6, 0)
    loaded = IMG_LoadSizedSVG_RW(rw, w, h);
#else
    // Older SDL_image draws an SVG only at its own size; the quad scales it from there.
    (void)h;
    loaded = IMG_Load_RW(rw, 0);
#endif
  } else {
    loaded = IMG_Load_RW(rw, 0);
  }
  SDL_RWclose(rw);
  if (!loaded || loaded->w <= 0 || loaded->h <= 0) {
    out.error = Format("texture: cannot decode '{}': {}", fullPath,
                       loaded ? "empty picture" : IMG_GetError());
    if (loaded) SDL_FreeSurface(loaded);
    return out;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    out.error = Format("texture: cannot convert '{}': {}", fullPath, SDL_GetError());
    return out;
  }
  SDL_LockSurface(rgba);
  out.width = rgba->w, out.height = rgba->h;
  out.rgba.resize(size_t(rgba->w) * rgba->h * 4);
  // Copied row by row because a surface's pitch may be wider than its pixels; the padding is left
  // out.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(&out.rgba[size_t(y) * rgba->w * 4],
                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

PictureDecoder& PictureDecoder::Shared() {
  // Never destroyed: a worker may still be decoding while the process ends.
  static PictureDecoder* shared = new PictureDecoder();
  return *shared;
}

void PictureDecoder::Request(const std::string& fullPath, int bucket) {
  std::lock_guard lock(mutex_);
  Key key{fullPath, bucket};
  // A job already queued, running or finished but not taken is left as it is, so asking again
  // costs nothing.
  if (jobs_.count(key)) return;
  jobs_[key];
  queue_.push_back(std::move(key));
  // The threads start with the first request, and again with the first one after a Shutdown.
  if (workers_.empty()) {
    stopping_ = false;
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
}

bool PictureDecoder::Requested(const std::string& fullPath, int bucket) const {
  std::lock_guard lock(mutex_);
  return jobs_.count({fullPath, bucket}) > 0;
}

bool PictureDecoder::Ready(const std::string& fullPath, int bucket) const {
  std::lock_guard lock(mutex_);
  auto it = jobs_.find({fullPath, bucket});
  return it != jobs_.end() && it->second.done;
}

// Hands a picture out once: the job is erased, so a second Take gives nullopt until it is
// requested again. Blocks while a worker is decoding it.
std::optional<DecodedPicture> PictureDecoder::Take(const std::string& fullPath, int bucket) {
  std::unique_lock lock(mutex_);
  Key key{fullPath, bucket};
  auto it = jobs_.find(key);
  if (it == jobs_.end()) return std::nullopt;
  if (!it->second.done) {
    // Still queued: decoding it here beats waiting behind the others.
    auto queued = std::find(queue_.begin(), queue_.end(), key);
    if (queued != queue_.end()) {
      queue_.erase(queued);
      // Key and job both go before the lock is released, so no worker can start the same picture.
      jobs_.erase(it);
      lock.unlock();
      return DecodePicture(fullPath, bucket);
    }
    finished_.wait(lock, [&] { return jobs_.find(key)->second.done; });
    it = jobs_.find(key);
  }
  DecodedPicture picture = std::move(it->second.picture);
  jobs_.erase(it);
  return picture;
}

// The caller decodes queued jobs alongside the workers instead of just waiting. The results stay
// in jobs_ for Take.
void PictureDecoder::Finish() {
  std::unique_lock lock(mutex_);
  while (!queue_.empty()) DecodeFirst(lock);
  // What the workers are still on.
  finished_.wait(lock, [this] {
    return std::all_of(jobs_.begin(), jobs_.end(), [](const auto& job) { return job.second.done; });
  });
}

void PictureDecoder::Shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    // The threads are joined outside the lock, as a worker needs the mutex to store its result and
    // see stopping_.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (std::thread& t : workers) t.join();
  std::lock_guard lock(mutex_);
  jobs_.clear();
  stopping_ = false;
}

void PictureDecoder::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Take or Finish may have emptied the queue before this thread woke, so the condition is
    // checked again under the lock.
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    DecodeFirst(lock);
  }
}

// Needs the lock held and a queue that isn't empty; the lock is released during the decode and
// held again on return.
void PictureDecoder::DecodeFirst(std::unique_lock<std::mutex>& lock) {
  Key key = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  DecodedPicture picture = DecodePicture(key.first, key.second);
  lock.lock();
  // Shutdown may have forgotten the job meanwhile.
  if (auto it = jobs_.find(key); it != jobs_.end()) {
    it->second.picture = std::move(picture);
    it->second.done = true;
  }
  // Wakes all waiters, since Take and Finish wait here for different jobs and a single wake-up
  // could reach the wrong one.
  finished_.notify_all();
}

}  // namespace ink
