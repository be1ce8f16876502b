/*
 * Polls the network's reachability and turns a popup on or off to match. The first checker to wake
 * claims the static Instance and outlives scene loads; a later copy destroys its own object in
 * Awake, and until it is gone IsTheOne keeps its Start and Update idle. Check runs at Start and
 * then whenever the frame counter reaches its limit.
 */
#include "game/shell/wifi_checker.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/device_info.h"
#include "engine/ui/button.h"

namespace ink {

INK_COMPONENT(WiFiChecker) {
  t.Method("OpenWiFiSettings", &WiFiChecker::OpenWiFiSettings).Method("Check", &WiFiChecker::Check);
}

void WiFiChecker::Reflect(FieldVisitor& v) {
  v("PopupPanel", PopupPanel);
  v("connectButton", connectButton);
  v("a", a);
  v("timer", timer);
}

void WiFiChecker::Awake() {
  // Once the first checker is destroyed the Ref gives null, and the next one to wake takes its
  // place.
  if (WiFiChecker* first = Instance.get(); first && first != this) {
    Destroy(objectRef());
    return;
  }
  Instance = this;
  DontDestroyOnLoad(object());
}

void WiFiChecker::Start() {
  // A copy on its way out may still start in the frame it was loaded.
  if (IsTheOne()) Check();
}

// Counted in frames, not seconds: a faster display checks more often.
void WiFiChecker::Update() {
  if (!IsTheOne()) return;
  timer += 1;
  // With a = 3 the timer goes 1, 2, 3 and every third frame checks.
  if (timer >= float(a)) {
    timer = 0;
    Check();
  }
}

void WiFiChecker::Check() {
  Object* popup = PopupPanel.get();
  switch (DeviceInfo::Reachability()) {
    case NetworkReachability::NotReachable:
      if (popup) popup->SetActive(true);
      break;
    case NetworkReachability::ReachableViaCarrierDataNetwork:
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      if (popup) popup->SetActive(false);
      break;
  }
}

void WiFiChecker::OpenWiFiSettings() {
  std::string asked = DeviceInfo::OpenNetworkSettings();
  if (!asked.empty()) Log("WiFiChecker: network settings: " + asked);
}

}  // namespace ink
