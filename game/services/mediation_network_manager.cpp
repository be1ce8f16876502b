#include "game/services/mediation_network_manager.h"

#include "engine/core/log.h"
#include "engine/platform/ads_sdk.h"

namespace ink {

INK_COMPONENT(MediationNetworkManager) {}

void MediationNetworkManager::Start() {
  // The completion runs on the network's thread; it only reads the map it is given and logs.
  AdsSdk::Instance().Initialize([](const AdsSdk::AdapterMap& adapters) {
    for (const auto& [name, state] : adapters) {
      if (state == AdapterState::NotReady)
        Log("Adapter: " + name + " not ready.");
      else if (state == AdapterState::Ready)
        Log("Adapter: " + name + " is initialized.");
    }
  });
}

}  // namespace ink
