/*
 * Decodes WAV files into 16-bit samples through SDL and answers queries on clip handles. Decoding
 * fills a plain ClipSamples and touches no sound device. The AudioClip getters read the shared
 * data behind the handle and give fixed fallbacks when there is none, so an empty clip can be
 * queried like a loaded one.
 */
#include "engine/audio/audio_clip.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "engine/audio/audio_state.h"

namespace ink {

std::string DecodeWavFile(const std::string& path, ClipSamples* out) {
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len))
    return path + ": cannot read sound: " + SDL_GetError();

  const int channels = spec.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  // The rate is the same on both sides, so only sample format and channel count change; 0 means
  // the data already fits.
  int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                Uint8(channels), spec.freq);
  if (built < 0) {
    std::string err = path + ": unsupported sound format: " + SDL_GetError();
    SDL_FreeWAV(buf);
    return err;
  }
  std::vector<Uint8> bytes;
  if (built == 0) {
    bytes.assign(buf, buf + len);
  } else {
    // SDL converts in place, so the buffer needs room for the largest intermediate size, not just
    // the input.
    bytes.resize(size_t(len) * size_t(cvt.len_mult));
    std::memcpy(bytes.data(), buf, len);
    cvt.buf = bytes.data();
    cvt.len = int(len);
    if (SDL_ConvertAudio(&cvt) != 0) {
      std::string err = path + ": cannot convert sound: " + SDL_GetError();
      SDL_FreeWAV(buf);
      return err;
    }
    bytes.resize(size_t(cvt.len_cvt));
  }
  SDL_FreeWAV(buf);

  const size_t frameBytes = sizeof(int16_t) * size_t(channels);
  // Whole frames only: 10 bytes of stereo at 4 bytes a frame give 2 frames, and the last 2 bytes
  // are dropped.
  const size_t frames = bytes.size() / frameBytes;
  if (frames == 0) return path + ": sound has no samples";
  out->channels = channels;
  out->sampleRate = spec.freq;
  out->samples.resize(frames * size_t(channels));
  std::memcpy(out->samples.data(), bytes.data(), frames * frameBytes);
  return "";
}

static const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

bool AudioClip::IsEmpty() const {
  return !data_ || data_->frames == 0;
}
const std::string& AudioClip::Path() const {
  return data_ ? data_->path : EmptyText();
}
int AudioClip::Frames() const {
  return data_ ? data_->frames : 0;
}
int AudioClip::Channels() const {
  return data_ ? data_->channels : 1;
}
int AudioClip::SampleRate() const {
  return data_ ? data_->sampleRate : 0;
}
float AudioClip::Duration() const {
  return data_ ? data_->Duration() : 0.0f;
}

}  // namespace ink
