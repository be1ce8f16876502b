#include "game/shell/on_off_screen_script.h"

#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/consent_sdk.h"
#include "engine/platform/review_api.h"
#include "game/dts/game_manager_dts.h"

namespace ink {

INK_COMPONENT(OnOffScreenScript) {}
INK_COMPONENT(FullScreenOverlayPause) {}

namespace {

// Outside mode 1 there is no stroke to hold back; the time scale is all there is to set.
void SetCanDraw(bool on) {
  if (GameManagerDTS* game = GameManagerDTS::instance.get()) game->canDraw = on;
}

template <class Overlay>
int AttachTo(Runtime& rt) {
  int given = 0;
  for (Overlay* overlay : rt.FindObjectsOfType<Overlay>()) {
    Object& o = overlay->object();
    if (o.GetComponent<OnOffScreenScript>() || o.destroyRequested()) continue;
    o.AddComponent<OnOffScreenScript>(true);
    ++given;
  }
  return given;
}

}  // namespace

void OnOffScreenScript::OnEnable() {
  if (holding_) return;
  holding_ = true;
  Time::HoldPause();
  if (pauseSounds) AudioListener::HoldPause();
  SetCanDraw(false);
}

void OnOffScreenScript::OnDisable() {
  if (!holding_) return;
  holding_ = false;
  Time::ReleasePause();
  if (pauseSounds) AudioListener::ReleasePause();
  SetCanDraw(!AnyShown());
}

bool OnOffScreenScript::AnyShown() {
  return Time::pauseHolds() > 0;
}

void FullScreenOverlayPause::Awake() {
  if (Runtime::Get().FindObjectsOfType<FullScreenOverlayPause>().size() > 1) {
    Destroy(objectRef());
    return;
  }
  DontDestroyOnLoad(object());
}

// The overlays appear from a button's click, before this frame's updates: they are frozen
// behind from the frame they appear.
void FullScreenOverlayPause::Update() {
  Attach();
}

int FullScreenOverlayPause::Attach() {
  Runtime& rt = Runtime::Get();
  return AttachTo<RewardedVideoOverlay>(rt) + AttachTo<ConsentFormOverlay>(rt) +
         AttachTo<RatingDialog>(rt);
}

}  // namespace ink
