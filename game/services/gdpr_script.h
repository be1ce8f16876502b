#pragma once
// Runs the ads network's consent flow when its object starts: update the consent
// information, load the form when one is available, and show it while consent is required.
// Each dismissal loads a fresh form, so one is always ready; it is shown again only if consent
// is still required. The consent service answers on its own thread; every answer is carried
// to the frame loop before it touches this component.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/transient.h"
#include "engine/platform/consent_sdk.h"

namespace ink {

class GDPRScript : public Component {
 public:
  static constexpr const char* kDefaultTestDeviceHashedId = "INKFALL-TEST-DEVICE-7F3A";

  std::shared_ptr<ConsentForm> _consentForm;  // the form last loaded
  // The one test device the debug settings place in the European Economic Area (a setting).
  std::string testDeviceHashedId = kDefaultTestDeviceHashedId;

  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void Reflect(FieldVisitor& v) override;

 private:
  struct Link;
  std::shared_ptr<Link> LinkToGame();
  void LoadForm();
  void OnFormLoaded(std::shared_ptr<ConsentForm> form);

  Transient<std::shared_ptr<Link>> link_;
};

}  // namespace ink
