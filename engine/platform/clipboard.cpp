/*
 * Remembers the last copied text in one static string before trying SDL's clipboard, so the text
 * stays readable when video is not initialised or SDL refuses.
 */
#include "engine/platform/clipboard.h"

#include <SDL2/SDL.h>

#include "engine/core/log.h"

namespace ink {

namespace {
std::string& Last() {
  static std::string last;
  return last;
}
}  // namespace

bool Clipboard::SetText(const std::string& text) {
  Last() = text;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    LogWarning(std::string("clipboard: ") + SDL_GetError());
    return false;
  }
  return true;
}

const std::string& Clipboard::LastText() {
  return Last();
}

}  // namespace ink
