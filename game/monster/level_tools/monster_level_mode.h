#pragma once
// Mode 3's part of the level tools: its campaign ("GamePlay_TM", Levels entry i is level i + 1),
// the validator's rules, how an attempt is set up and read (a win once the complete screen is
// up and paid, a loss once the fail screen is up, both only after the trail has wound back),
// the checker's "no input" and "hurdle" attempts, and a bot that measures how much the stored
// solution's timing may slip. Game thread only, like every session.
namespace ink {

class LevelMode;

const LevelMode& MonsterLevels();

}  // namespace ink
