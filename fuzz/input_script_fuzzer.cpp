// An input script from outside: parsed, and when it parses, played into the input state for a
// few seconds of frames the way a run plays it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/input/input_script.h"
#include "engine/input/input_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ink::InputScriptResult parsed =
      ink::ParseInputScript({reinterpret_cast<const char*>(data), size}, "fuzz.input");
  if (!parsed.ok()) return 0;
  // World units to pixels as a 1280x720 camera of size 5 would turn them.
  ink::InputScriptPlayer player(std::move(*parsed.script), [](ink::Vec2 w) {
    return ink::Vec2{640 + 72 * w.x, 360 + 72 * w.y};
  });
  ink::InputState state;
  state.SetScreenSize(1280, 720);
  for (int frame = 0; frame < 600 && !player.Finished(); ++frame) {
    player.Advance(1.0 / 60.0, state);
    state.BeginFrame();
  }
  return 0;
}
