#pragma once
// Turns SDL's events into InputState events: mouse, fingers, keys, game controller buttons
// and axes, and a focus loss (which lets go of everything held). Controllers are opened as SDL
// reports them plugged in, once StartGamepads() has run. Main thread only.
//
// SDL gives window coordinates with y down from the top-left corner; InputState wants drawable
// pixels with y up from the bottom-left corner. On a high-density screen the drawable has more
// pixels than the window has points, so mouse coordinates are scaled by pixelsPerPoint.
#include <SDL2/SDL_events.h>

#include "engine/input/input_state.h"

namespace ink {

struct SdlViewport {
  int widthPixels = 0;       // drawable width
  int heightPixels = 0;      // drawable height
  float pixelsPerPoint = 1;  // drawable width / window width; usually 1, 2 on a HiDPI screen
};

// Returns true when the event was input and was pushed into state. Mouse events that SDL
// synthesises from touches, and touches it synthesises from the mouse, are dropped so one
// press never counts twice. Key repeats are dropped too: a held key is one press.
bool TranslateSdlEvent(const SDL_Event& event, const SdlViewport& viewport, InputState& state);

// For a window whose drawable matches its size. Finger positions need the width as well, which
// is read from the finger's window; a finger event with no window to measure is dropped.
bool TranslateSdlEvent(const SDL_Event& event, int windowHeightPixels, InputState& state);

// Starts SDL subsystems (SDL_INIT_VIDEO, ...); false when SDL could not. The first start also
// arranges for SDL to be shut down when the process exits, so nothing SDL opened on the way
// (its connection to the desktop bus) is left behind. Every start in the engine goes here.
bool StartSdl(uint32_t subsystems);

// Starts SDL's game controller support, so plugged-in controllers (those present now, and any
// plugged in later) are opened and their buttons and sticks reach the game. Returns false, with
// a warning in the log, when the system has none; the game then plays without a gamepad.
bool StartGamepads();

}  // namespace ink
