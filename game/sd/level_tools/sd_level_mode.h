#pragma once
// Mode 2's part of the level tools: its campaign ("GameplaySD", levels 1 to 45 and the pool),
// the validator's rules, how an attempt is set up and read (the game manager's win, counted
// once its panel is up, and its loss), the checker's "no stroke" and "miss" attempts (a short
// stroke far from everyone must lose), and a bot that tries arches over the people. Game
// thread only, like every session.
namespace ink {

class LevelMode;

const LevelMode& SdLevels();

}  // namespace ink
