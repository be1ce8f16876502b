// A level template from outside, placed the way a scene places a level: read on first use,
// cloned into the scene, played for a few frames (the physics takes whatever numbers it holds).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = ink::fuzz::LinkedDataDir("templates/fuzz.json");
  ink::fuzz::WriteFile(dir + "/templates/fuzz.json", data, size);
  ink::fuzz::PlaySceneText(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"template": "fuzz", "name": "Level"}]})",
                           dir, 10);
  return 0;
}
