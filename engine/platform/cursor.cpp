/*
 * Switches the SDL pointer between the system arrow and pictures cached by path. UseImage and
 * UseDefault record the choice before they touch SDL, so current() answers the same without video.
 * Load fills the cache that Reset later frees, which has to happen while SDL video is still up.
 */
#include "engine/platform/cursor.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <map>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace ink {
namespace {

struct CursorState {
  std::string current;
  std::map<std::string, SDL_Cursor*> loaded;  // null for a picture that failed to load
};

CursorState& State() {
  static CursorState state;
  return state;
}

bool HaveWindowVideo() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

SDL_Cursor* Load(const std::string& file, int hotX, int hotY) {
  CursorState& s = State();
  // A cached null counts as found, so a picture that failed is neither read nor logged again. The
  // path alone is the key: the hot spot given at the first load stays with the cursor.
  if (auto it = s.loaded.find(file); it != s.loaded.end()) return it->second;
  SDL_Cursor* cursor = nullptr;
  if (SDL_Surface* picture = IMG_Load(file.c_str())) {
    cursor = SDL_CreateColorCursor(picture, hotX, hotY);
    SDL_FreeSurface(picture);
  }
  if (!cursor) LogWarning(Format("cursor: cannot use {0}: {1}", file, SDL_GetError()));
  s.loaded[file] = cursor;
  return cursor;
}

}  // namespace

void Cursor::UseImage(const std::string& file, int hotX, int hotY) {
  CursorState& s = State();
  if (s.current == file) return;
  s.current = file;
  if (!HaveWindowVideo()) return;
  if (SDL_Cursor* cursor = Load(file, hotX, hotY))
    SDL_SetCursor(cursor);
  else
    SDL_SetCursor(SDL_GetDefaultCursor());
}

void Cursor::UseDefault() {
  CursorState& s = State();
  if (s.current.empty()) return;
  s.current.clear();
  if (HaveWindowVideo()) SDL_SetCursor(SDL_GetDefaultCursor());
}

const std::string& Cursor::current() {
  return State().current;
}

void Cursor::Reset() {
  CursorState& s = State();
  if (HaveWindowVideo()) {
    // The arrow goes up first, so the pointer no longer uses a cursor that is about to be freed.
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& [file, cursor] : s.loaded)
      if (cursor) SDL_FreeCursor(cursor);
  }
  s.loaded.clear();
  s.current.clear();
}

}  // namespace ink
