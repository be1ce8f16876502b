/*
 * Keeps one process-wide time that is read either from the steady clock or from a counter moved by
 * hand, and tells registered listeners when it changes. Switching modes or advancing updates the
 * atomics first and then calls ClockMoved, so a woken listener reads the new time. Settle then has
 * each listener deal with the work due at that moment.
 */
#include "engine/platform/stand_in_clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace ink {
namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
  // Atomics, so Now can be read from other threads without the mutex.
  std::atomic<bool> isVirtual{false};
  std::atomic<int64_t> virtualNanos{0};
  const Steady::time_point epoch = Steady::now();
  std::mutex mutex;  // guards listeners
  std::vector<std::weak_ptr<ClockListener>> listeners;
};

ClockState& State() {
  static ClockState* state = new ClockState;  // never destroyed: workers may outlive exit
  return *state;
}

// The live listeners, dropping the gone ones; taken under the lock, called without it.
std::vector<std::shared_ptr<ClockListener>> Listeners() {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::shared_ptr<ClockListener>> live;
  std::vector<std::weak_ptr<ClockListener>> kept;
  for (const std::weak_ptr<ClockListener>& weak : s.listeners) {
    // The shared pointer keeps the listener alive until its call is over, even if its owner lets
    // go meanwhile.
    if (auto l = weak.lock()) {
      live.push_back(std::move(l));
      kept.push_back(weak);
    }
  }
  s.listeners.swap(kept);
  return live;
}

}  // namespace

StandInClock::Duration StandInClock::Now() {
  ClockState& s = State();
  if (s.isVirtual.load()) return Duration(s.virtualNanos.load());
  return std::chrono::duration_cast<Duration>(Steady::now() - s.epoch);
}

bool StandInClock::IsVirtual() {
  return State().isVirtual.load();
}

void StandInClock::UseVirtual() {
  // Zeroed before the flag goes up, so a thread that sees virtual time does not read an earlier
  // run's total.
  State().virtualNanos = 0;
  State().isVirtual = true;
  for (auto& l : Listeners()) l->ClockMoved();
}

void StandInClock::UseReal() {
  State().isVirtual = false;
  // A worker waiting on virtual time sleeps with no deadline and must wake to set a real one.
  for (auto& l : Listeners()) l->ClockMoved();
}

void StandInClock::Advance(double seconds) {
  ClockState& s = State();
  // Written as a negation so that NaN is turned away along with zero and negatives.
  if (!s.isVirtual.load() || !(seconds > 0)) return;
  s.virtualNanos +=
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)).count();
  for (auto& l : Listeners()) l->ClockMoved();
}

bool StandInClock::Settle(std::chrono::milliseconds patience) {
  if (!IsVirtual()) return true;
  const Duration now = Now();
  bool inTime = true;
  // SettleDue stands before the && so that a late listener does not keep the next ones from being
  // settled; each gets its own full patience.
  for (auto& l : Listeners()) inTime = l->SettleDue(now, Steady::now() + patience) && inTime;
  return inTime;
}

void StandInClock::Register(std::weak_ptr<ClockListener> listener) {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  s.listeners.push_back(std::move(listener));
}

Steady::time_point StandInClock::RealDeadline(Duration due) {
  // The reverse of Now in real mode: a due time of 2 s is the epoch plus 2 s.
  return State().epoch + std::chrono::duration_cast<Steady::duration>(due);
}

}  // namespace ink
