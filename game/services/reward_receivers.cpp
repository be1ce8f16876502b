/*
 * Keeps a fixed table of slots, indexed by the enum's value, and pays a reward through the first
 * one whose manager is alive. Binding fills a slot with two callables, and delivery looks the
 * manager up afresh through the first and hands it to the second.
 */
#include "game/services/reward_receivers.h"

#include <array>

#include "engine/core/check.h"

namespace ink {

namespace {

struct Slot {
  std::function<Component*()> live;  // the manager now, or null when it is gone
  std::function<void(Component&)> receive;
};

// A function-local table, so managers may bind from their own static initialisers.
std::array<Slot, kRewardReceiverCount>& Slots() {
  static std::array<Slot, kRewardReceiverCount> slots;
  return slots;
}

Slot& At(RewardReceiver slot) {
  int i = static_cast<int>(slot);
  INK_CHECK(i >= 0 && i < kRewardReceiverCount);
  return Slots()[size_t(i)];
}

}  // namespace

const char* RewardReceiverName(RewardReceiver slot) {
  switch (slot) {
    case RewardReceiver::GameManagerDTS:
      return "GameManagerDTS";
    case RewardReceiver::GameManagerSD:
      return "GameManagerSD";
    case RewardReceiver::UiManager:
      return "UiManager";
    case RewardReceiver::MainMenuScript:
      return "MainMenuScript";
  }
  return "?";
}

void RewardReceivers::SetSlot(RewardReceiver slot, std::function<Component*()> live,
                              std::function<void(Component&)> receive) {
  // Both callables are replaced together, because receive casts to the type that live returns.
  At(slot) = Slot{std::move(live), std::move(receive)};
}

void RewardReceivers::Unbind(RewardReceiver slot) {
  At(slot) = Slot{};
}

bool RewardReceivers::IsBound(RewardReceiver slot) {
  // True even when the bound manager is gone; FirstLive tests that.
  return bool(At(slot).live);
}

std::optional<RewardReceiver> RewardReceivers::FirstLive() {
  for (int i = 0; i < kRewardReceiverCount; ++i) {
    const Slot& s = Slots()[size_t(i)];
    // An unbound slot holds an empty function, which must not be called. With slots 1 and 3 alive,
    // 1 wins.
    if (s.live && s.live()) return static_cast<RewardReceiver>(i);
  }
  return std::nullopt;
}

std::optional<RewardReceiver> RewardReceivers::Deliver() {
  std::optional<RewardReceiver> first = FirstLive();
  if (!first) return std::nullopt;
  Slot& s = At(*first);
  // Copied: a receiver may rebind slots while it pays.
  auto receive = s.receive;
  Component* manager = s.live();
  receive(*manager);
  return first;
}

}  // namespace ink
