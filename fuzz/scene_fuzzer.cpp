// A scene file from outside: read, built, woken and played for a few frames. Every problem
// must be a log line naming the file and the JSON path, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = ink::fuzz::LinkedDataDir("scenes/Fuzz.json");
  ink::fuzz::PlaySceneText({reinterpret_cast<const char*>(data), size}, dir, 10);
  return 0;
}
