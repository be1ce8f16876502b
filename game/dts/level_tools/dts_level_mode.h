#pragma once
// Mode 1's part of the level tools: its campaign ("GameplayDTS", levels 1 to 65 and the pool),
// the validator's rules, how an attempt is set up and read (the game manager's win and fail,
// the win counted once its screen is up), the checker's "no stroke" and "miss" attempts, and
// the stroke solver. Game thread only, like every session.
namespace ink {

class LevelMode;

const LevelMode& DtsLevels();

}  // namespace ink
