#pragma once
// Fetches the remote values when its object wakes and keeps the alternate-look flag
// "changeQuorlin" in the saved progress up to date. Mode 1 reads that key when its scene
// wakes, so a value fetched mid-level shows from the next mode-1 scene on.
#include "engine/core/component.h"

namespace ink {

struct FetchTaskResult;

class RemoteConfigScript : public Component {
 public:
  void Awake() override;
  // The answer would come after the game is gone; stop waiting for it.
  void OnApplicationQuit() override;

 private:
  // Both run on the game thread, later; they may find the script gone.
  static void OnFetched(Ref<RemoteConfigScript> self, const FetchTaskResult& result);
  static void OnActivated(Ref<RemoteConfigScript> self);
};

}  // namespace ink
