#pragma once
// The animation files of the current data folder: clips under animations/, state machines
// under animators/, each read once and kept while its file is unchanged. Every character of a
// level shares one parsed copy. Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/animation_clip.h"
#include "engine/anim/state_machine.h"

namespace ink {

struct AnimationLibrary {
  // "idle_bob" reads animations/idle_bob.json; null and *error (file and JSON path) on failure.
  static std::shared_ptr<const AnimationClip> Clip(std::string_view name, std::string* error);
  // "character_dts" reads animators/character_dts.json and the clips its states name.
  static std::shared_ptr<const StateMachine> Machine(std::string_view name, std::string* error);
  // Drops every parsed file (a designer edited them, or a test changed the data folder).
  static void Forget();
  // Reads every file under animations/ and animators/ of `root`; one error line per bad file,
  // "" when all of them load. For tools and CI.
  static std::string CheckAll(const std::string& root);
};

}  // namespace ink
