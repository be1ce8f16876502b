#pragma once
// Sound clips: 16-bit mono or stereo samples read from WAV files. A clip is a small shared
// handle to immutable data; the device that made it keeps its playback buffer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ink {

namespace audio_detail {
struct ClipData;
}

// Samples of a decoded WAV file, interleaved when stereo.
struct ClipSamples {
  std::vector<int16_t> samples;
  int channels = 1;    // 1 or 2
  int sampleRate = 0;  // Hz
  int Frames() const { return channels > 0 ? int(samples.size()) / channels : 0; }
};

// Reads any WAV SDL understands and converts it to signed 16-bit, mono or stereo (more
// channels are mixed down to two). Returns "" or an error line that names the file.
std::string DecodeWavFile(const std::string& path, ClipSamples* out);

class AudioClip {
 public:
  AudioClip() = default;  // the empty clip: plays as silence

  bool IsEmpty() const;             // no samples (never loaded, or the file was missing or bad)
  const std::string& Path() const;  // the file it came from, or the name it was made with
  int Frames() const;
  int Channels() const;
  int SampleRate() const;  // Hz
  float Duration() const;  // seconds at pitch 1

  bool operator==(const AudioClip& o) const { return data_ == o.data_; }

 private:
  friend class AudioDevice;
  friend class Voice;
  explicit AudioClip(std::shared_ptr<audio_detail::ClipData> data) : data_(std::move(data)) {}
  std::shared_ptr<audio_detail::ClipData> data_;
};

}  // namespace ink
