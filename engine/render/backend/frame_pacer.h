#pragma once
// Keeps presents on a steady beat when vsync can't (no vsync, or a display that isn't 60 Hz).
// Pure arithmetic over a clock the caller reads, so it can be tested without waiting.
namespace ink {

class FramePacer {
 public:
  explicit FramePacer(double targetFps = 60);

  // `now` in seconds on any steady clock. Returns how long to wait before presenting (s).
  // A frame that runs more than one period late starts the beat afresh instead of rushing
  // the next frames to catch up.
  double WaitBeforePresent(double now);
  void Reset() { started_ = false; }
  double Period() const { return period_; }

 private:
  double period_;
  double deadline_ = 0;  // s, when the next present is due
  bool started_ = false;
};

}  // namespace ink
