/*
 * Runs a chain of two asynchronous steps, fetch then activate, and stores one remote flag in the
 * saved progress. Awake starts the fetch, OnFetched goes on only when it completed with success,
 * and OnActivated reads the flag and writes it. A fetch that is unfinished or failed ends the
 * chain there, so the saved flag keeps its earlier value.
 */
#include "game/shell/remote_config_script.h"

#include "engine/core/log.h"
#include "engine/platform/remote_config.h"
#include "game/shell/progress_keys.h"

namespace ink {

INK_COMPONENT(RemoteConfigScript) {}

void RemoteConfigScript::Awake() {
  // The callbacks carry a Ref instead of a bare pointer, so each can test whether the script still
  // exists when its answer comes.
  Ref<RemoteConfigScript> self(this);
  RemoteConfigService::Instance().FetchAsync(
      [self](const FetchTaskResult& result) { OnFetched(self, result); });
}

void RemoteConfigScript::OnApplicationQuit() {
  RemoteConfigService::Instance().Shutdown();
}

void RemoteConfigScript::OnFetched(Ref<RemoteConfigScript> self, const FetchTaskResult& result) {
  // Destroyed, or its scene unloaded, while the fetch was out.
  if (!self) return;
  if (!result.completed) {
    Log("Retrieval hasn't finished.");
    return;
  }
  if (result.lastFetchStatus != FetchStatus::Success) {
    Log(Format("{0} was unsuccessful\n{1}: {2}", "FetchComplete", "LastFetchStatus",
               FetchStatusName(result.lastFetchStatus)));
    return;
  }
  RemoteConfigService::Instance().ActivateAsync([self](bool) { OnActivated(self); });
}

void RemoteConfigScript::OnActivated(Ref<RemoteConfigScript> self) {
  if (!self) return;
  RemoteConfigService& service = RemoteConfigService::Instance();
  Log(Format("Remote data loaded and ready for use. Last fetch time {0}.",
             FetchTimeText(service.LastFetchTime())));
  bool changeQuorlin = service.GetBool(keys::kChangeQuorlin.name, false);
  keys::Write(keys::kChangeQuorlin, changeQuorlin ? 1 : 0);
  Log(Format("change quorlin = {0}", changeQuorlin));
}

}  // namespace ink
