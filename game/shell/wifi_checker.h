#pragma once
// Watches whether the network can be reached and shows a popup while it cannot. Any link will
// do (a local network or a carrier-like one), not Wi-Fi alone. One checker lives for the
// whole run; a copy that a later scene brings removes itself.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class Button;

class WiFiChecker : public Component {
 public:
  static inline Ref<WiFiChecker> Instance;

  ObjectRef PopupPanel;       // "no connection" popup (scene data)
  Ref<Button> connectButton;  // the popup's button; bound in data, never touched here
  int a = 0;                  // frames between checks; 1 or less checks every frame
  float timer = 0;            // frames counted since the last check

  void Awake() override;
  void Start() override;
  void Update() override;
  void Reflect(FieldVisitor& v) override;

  // Reads the reachability and shows or hides the popup.
  void Check();
  // Shows the desktop's network settings (the popup's button is bound to it).
  void OpenWiFiSettings();

 private:
  bool IsTheOne() const { return Instance.get() == this; }
};

}  // namespace ink
