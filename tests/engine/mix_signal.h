#pragma once
// Signals for the audio tests: tones to play, and measurements of what the loopback device mixed.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace ink::test {

constexpr int kMixRate = 44100;  // samples a second, as the loopback device mixes

// A sine of `amplitude` (share of full scale) for `seconds`, then silence.
inline std::vector<int16_t> Tone(double hz, double seconds, double silenceAfter = 0,
                                 double amplitude = 0.25) {
  std::vector<int16_t> out(size_t(std::lround((seconds + silenceAfter) * kMixRate)), 0);
  const size_t sounding = size_t(std::lround(seconds * kMixRate));
  for (size_t i = 0; i < sounding; ++i)
    out[i] =
        int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * double(i) / kMixRate)));
  return out;
}

inline std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> out(stereo.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
  return out;
}

inline double Peak(const std::vector<float>& x) {
  double peak = 0;
  for (float v : x) peak = std::max(peak, double(std::abs(v)));
  return peak;
}

// Amplitude of one frequency in a signal (a single DFT bin).
inline double ToneLevel(const std::vector<float>& x, double hz) {
  std::complex<double> sum;
  for (size_t i = 0; i < x.size(); ++i)
    sum += double(x[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / kMixRate);
  return 2 * std::abs(sum) / double(x.size());
}

}  // namespace ink::test
