#pragma once
// The privacy notice: shown at start until the player accepts it once.
#include <string>

#include "engine/core/component.h"

namespace ink {

class PrivacyPolicy : public Component {
 public:
  ObjectRef policyPanel;  // the notice panel (scene data)
  std::string privacyPolicyUrl = "https://inkfall.example/privacy";

  void Start() override;

  // Bound to the notice's buttons.
  void Accept();                    // hides the notice for good
  void Later();                     // hides it until the next start
  void PrivacyPolicyRedirection();  // opens the privacy page in the browser

  int GetPolicyValue() const;  // 1 once accepted
  void SetPolicyValue(int value);

  void Reflect(FieldVisitor& v) override {
    v("policyPanel", policyPanel);
    v("privacyPolicyUrl", privacyPolicyUrl);
  }

 private:
  void ShowPanel(bool show);
};

}  // namespace ink
