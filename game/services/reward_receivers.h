#pragma once
// Who hears about an earned reward. Four manager classes can receive one, and the first of
// them that is alive when the reward lands gets it, in this fixed order: mode 1, mode 2,
// mode 3, then the main menu. Each manager binds its own slot from its own code, naming its
// static instance handle and its receiving method; the handle is read at delivery time, so a
// manager only has to keep its instance up to date, and a handle left behind by an unloaded
// scene reads dead and is passed over.
//
// Game thread only.
#include <functional>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

// In delivery order.
enum class RewardReceiver { GameManagerDTS, GameManagerSD, UiManager, MainMenuScript };
inline constexpr int kRewardReceiverCount = 4;
const char* RewardReceiverName(RewardReceiver slot);

class RewardReceivers {
 public:
  // e.g. RewardReceivers::Bind(RewardReceiver::GameManagerSD, &GameManagerSD::instance,
  //                            &GameManagerSD::RewardedVideoComplete);
  // A later bind of the same slot replaces the earlier one.
  template <class T>
  static void Bind(RewardReceiver slot, const Ref<T>* instance, void (T::*receive)()) {
    SetSlot(
        slot, [instance]() -> Component* { return instance->get(); },
        [receive](Component& c) { (static_cast<T&>(c).*receive)(); });
  }
  static void Unbind(RewardReceiver slot);
  static bool IsBound(RewardReceiver slot);

  // The first bound slot whose manager is alive, without calling it.
  static std::optional<RewardReceiver> FirstLive();
  // Calls the receiving method of the first live manager, and only that one; which slot it
  // was, or nothing when none is alive.
  static std::optional<RewardReceiver> Deliver();

 private:
  static void SetSlot(RewardReceiver slot, std::function<Component*()> live,
                      std::function<void(Component&)> receive);
};

}  // namespace ink
