/*
 * Registers LevelScript as a component type, with an empty registration body.
 */
#include "game/monster/level_script.h"

#include "engine/core/type_registry.h"

namespace ink {

INK_COMPONENT(LevelScript) {}

}  // namespace ink
