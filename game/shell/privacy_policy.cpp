#include "game/shell/privacy_policy.h"

#include "engine/core/object.h"
#include "engine/platform/url_opener.h"
#include "game/shell/outside_links.h"
#include "game/shell/progress_keys.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(PrivacyPolicy) {
  t.Method("Accept", &PrivacyPolicy::Accept)
      .Method("Later", &PrivacyPolicy::Later)
      .Method("PrivacyPolicyRedirection", &PrivacyPolicy::PrivacyPolicyRedirection)
      .Method("SetPolicyValue", &PrivacyPolicy::SetPolicyValue);
}

void PrivacyPolicy::Start() {
  ShowPanel(GetPolicyValue() == 0);
}

void PrivacyPolicy::Accept() {
  ShowPanel(false);
  SetPolicyValue(1);
}

// Nothing is written, so the notice comes back at the next start.
void PrivacyPolicy::Later() {
  ShowPanel(false);
}

void PrivacyPolicy::PrivacyPolicyRedirection() {
  UrlOpener::Open(Links().privacy);
}

int PrivacyPolicy::GetPolicyValue() const {
  return keys::Read(keys::kPolicy);
}

void PrivacyPolicy::SetPolicyValue(int value) {
  keys::Write(keys::kPolicy, value);
}

void PrivacyPolicy::ShowPanel(bool show) {
  // Scene data is trusted, but a notice without its panel still records the answer.
  SetShown(policyPanel, show);
}

}  // namespace ink
