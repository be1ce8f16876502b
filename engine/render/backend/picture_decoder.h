#pragma once
// Reading and decoding picture files into RGBA pixels, on the caller's thread or ahead of time
// on two worker threads: rasterising a large SVG takes tens of milliseconds, which a scene
// pays while it loads (or while a window opens) instead of on the frame that first draws it.
// A picture is known by its full path and its size bucket (see TextureCache). Request and Take
// are for the main thread; the workers only decode.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ink {

struct DecodedPicture {
  int width = 0, height = 0;  // px
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel, straight alpha
  std::string error;          // the line to log when the file can't be read or decoded
};

// With a bucket, an SVG drawn `bucket` px along its longest side; with 0, any picture at its
// own size. Any thread.
DecodedPicture DecodePicture(const std::string& fullPath, int bucket);

class PictureDecoder {
 public:
  static PictureDecoder& Shared();  // made on first use, never destroyed

  // Starts decoding the picture on a worker unless it is asked for already.
  void Request(const std::string& fullPath, int bucket);
  bool Requested(const std::string& fullPath, int bucket) const;
  bool Ready(const std::string& fullPath, int bucket) const;  // requested and decoded
  // The picture asked for before, waiting for it if a worker is still on it; nothing when it
  // was never asked for. It is handed over once.
  std::optional<DecodedPicture> Take(const std::string& fullPath, int bucket);
  // Returns once every picture asked for is decoded, decoding the queued ones on this thread
  // too meanwhile: for a scene that makes all it will draw ready before its first frame.
  void Finish();
  // Forgets every request and stops the workers (they start again on the next request).
  void Shutdown();

 private:
  using Key = std::pair<std::string, int>;
  struct Job {
    bool done = false;
    DecodedPicture picture;
  };
  void Work();
  // Decodes the first queued picture, the lock let go meanwhile.
  void DecodeFirst(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::map<Key, Job> jobs_;
  std::deque<Key> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace ink
