// A remote-configuration settings file from outside: parsed, and the game's one value read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nlohmann::json values;
  std::string problem;
  if (ink::ParseRemoteValues({reinterpret_cast<const char*>(data), size}, "fuzz.json", values,
                             problem))
    ink::RemoteBool(values, "changeQuorlin", false);
  return 0;
}
