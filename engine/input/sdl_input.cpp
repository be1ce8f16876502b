/*
 * Translates SDL events into InputEvents and pushes them onto an InputState's queue, where they
 * wait for its next BeginFrame. TranslateSdlEvent picks the case by event type, and small helpers
 * convert buttons, coordinates, finger ids and axis values on the way. A shorter overload fills in
 * the viewport and calls the main one. StartSdl and StartGamepads bring up the SDL subsystems that
 * these events come from.
 */
#include "engine/input/sdl_input.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_touch.h>
#include <SDL2/SDL_video.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace ink {

namespace {

// Our button numbers: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    case SDL_BUTTON_X1:
      return 3;
    case SDL_BUTTON_X2:
      return 4;
    default:
      // Extra buttons follow on from the side buttons: SDL's 6 becomes 5.
      return sdlButton - 1;  // out of our range is ignored by InputState
  }
}

Vec2 MousePixels(int x, int y, const SdlViewport& view) {
  float s = view.pixelsPerPoint;
  // Both terms are in pixels before the flip. In a drawable 1200 pixels high at 2 pixels per
  // point, a y of 100 gives 1200 - 200 = 1000.
  return {static_cast<float>(x) * s,
          static_cast<float>(view.heightPixels) - static_cast<float>(y) * s};
}

Vec2 FingerPixels(float nx, float ny, const SdlViewport& view) {
  // SDL gives finger positions as fractions of the window, so no point scale is needed. With a
  // height of 800, an ny of 0.25 gives 600.
  return {nx * static_cast<float>(view.widthPixels),
          (1.0f - ny) * static_cast<float>(view.heightPixels)};
}

// Finger ids are only unique per touch device; fold the device in.
int64_t FingerId(const SDL_TouchFingerEvent& f) {
  // The device goes into the upper 32 bits: finger 3 on device 1 becomes 4294967299. The work is
  // done unsigned so that the shift cannot overflow a signed value.
  return static_cast<int64_t>(static_cast<uint64_t>(f.fingerId) ^
                              (static_cast<uint64_t>(f.touchId) << 32));
}

// SDL's stick range is -32768..32767, y down; ours is -1..1, y up like the screen.
float AxisValue(SDL_GameControllerAxis axis, Sint16 raw) {
  // The negative side reaches one step further, so -32768 would give slightly less than -1 without
  // the clamp.
  float v = std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
  return axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY ? -v : v;
}

}  // namespace

bool StartSdl(uint32_t subsystems) {
  // A static local is initialised once, so SDL_Quit is registered a single time however often this
  // is called.
  static const bool quitAtExit = std::atexit(SDL_Quit) == 0;
  (void)quitAtExit;
  return SDL_InitSubSystem(subsystems) == 0;
}

bool StartGamepads() {
  // SDL counts the starts of each subsystem, so returning early keeps repeated calls from adding
  // to that count.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
  if (!StartSdl(SDL_INIT_GAMECONTROLLER)) {
    LogWarning(std::string("Input: no game controller support: ") + SDL_GetError());
    return false;
  }
  return true;
}

bool TranslateSdlEvent(const SDL_Event& event, const SdlViewport& view, InputState& state) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;
      Vec2 p = MousePixels(event.button.x, event.button.y, view);
      int button = MouseButtonIndex(event.button.button);
      state.Push(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown(p, button)
                                                   : InputEvent::MouseUp(p, button));
      return true;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return false;
      state.Push(InputEvent::MouseMove(MousePixels(event.motion.x, event.motion.y, view)));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const SDL_TouchFingerEvent& f = event.tfinger;
      if (f.touchId == SDL_MOUSE_TOUCHID) return false;
      Vec2 p = FingerPixels(f.x, f.y, view);
      int64_t id = FingerId(f);
      if (event.type == SDL_FINGERDOWN) {
        state.Push(InputEvent::TouchBegan(id, p));
      } else if (event.type == SDL_FINGERMOTION) {
        state.Push(InputEvent::TouchMoved(id, p));
      } else {
        state.Push(InputEvent::TouchEnded(id, p));
      }
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) return false;
      const char* name = SDL_GetKeyName(event.key.keysym.sym);
      // SDL gives an empty name for a key it cannot name, and no query could ask for such a key.
      if (!name || !*name) return false;
      // The factory copies the name at once, which matters because SDL may reuse its buffer on a
      // later call.
      state.Push(event.type == SDL_KEYDOWN ? InputEvent::KeyDown(name) : InputEvent::KeyUp(name));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = SDL_GameControllerGetStringForButton(
          static_cast<SDL_GameControllerButton>(event.cbutton.button));
      if (!name) return false;
      state.Push(event.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::GamepadDown(name)
                                                        : InputEvent::GamepadUp(name));
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      auto axis = static_cast<SDL_GameControllerAxis>(event.caxis.axis);
      const char* name = SDL_GameControllerGetStringForAxis(axis);
      if (!name) return false;
      state.Push(InputEvent::GamepadAxis(name, AxisValue(axis, event.caxis.value)));
      return true;
    }
    // Here which is a device index, while the removal event carries an instance id. The index is
    // converted first to find out whether the controller is already open.
    case SDL_CONTROLLERDEVICEADDED:
      // Opened so its events flow; SDL closes it with the subsystem.
      if (!SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(event.cdevice.which)))
        SDL_GameControllerOpen(event.cdevice.which);
      // False because opening a controller pushes no event.
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (SDL_GameController* gc = SDL_GameControllerFromInstanceID(event.cdevice.which))
        SDL_GameControllerClose(gc);
      // A stick that was held when the cable came out must not stay held.
      for (const char* name : kGamepadAxisNames) state.Push(InputEvent::GamepadAxis(name, 0));
      return true;
    case SDL_WINDOWEVENT:
      // Releases happen while another window has focus never reach us; let go of all now so
      // nothing stays stuck down.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        state.Push(InputEvent::ReleaseAll());
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TranslateSdlEvent(const SDL_Event& event, int windowHeightPixels, InputState& state) {
  // pixelsPerPoint keeps its default of 1, which fits a drawable the same size as its window.
  SdlViewport view;
  view.heightPixels = windowHeightPixels;
  // Only finger positions are scaled by the width, so other events skip the window lookup.
  if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION ||
      event.type == SDL_FINGERUP) {
    SDL_Window* window = SDL_GetWindowFromID(event.tfinger.windowID);
    if (!window) return false;
    int h = 0;
    // Only the width is used; the height stays the one the caller passed.
    SDL_GetWindowSize(window, &view.widthPixels, &h);
  }
  return TranslateSdlEvent(event, view, state);
}

}  // namespace ink
