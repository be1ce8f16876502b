#pragma once
// The privacy notice: shown at start until the player accepts it once. Its page is the
// game's privacy address from data/links.json.
#include <string>

#include "engine/core/component.h"

namespace ink {

class PrivacyPolicy : public Component {
 public:
  ObjectRef policyPanel;  // the notice panel (scene data)

  void Start() override;

  // Bound to the notice's buttons.
  void Accept();                    // hides the notice for good
  void Later();                     // hides it until the next start
  void PrivacyPolicyRedirection();  // opens the privacy page in the browser

  int GetPolicyValue() const;  // 1 once accepted
  void SetPolicyValue(int value);

  void Reflect(FieldVisitor& v) override { v("policyPanel", policyPanel); }

 private:
  void ShowPanel(bool show);
};

}  // namespace ink
