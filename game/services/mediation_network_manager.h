#pragma once
// Starts the ads network once, when its object starts, and logs how each of the network's
// adapters came up. Nothing waits for it: the broker's first load goes out on its own.
#include "engine/core/component.h"

namespace ink {

class MediationNetworkManager : public Component {
 public:
  void Start() override;
};

}  // namespace ink
