#pragma once
// Procedural animation clips: keyframed tracks over time, each driving one property of the
// object that plays the clip or of a child named by path. Values blend linearly between keys
// and hold before the first and after the last; the active flag switches at its keys.
//
// File form (data/animations/NAME.json; keys starting with '$' are comments):
//   { "name": "Idle", "loop": true, "relative": true, "length": 1.2,
//     "tracks": [
//       {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0]},
//                                                   {"time": 0.6, "value": [0, 0.08]}]},
//       {"path": "Face/Worried", "property": "active", "keys": [{"time": 0, "value": true}]}
//     ] }
// "name" defaults to the file name and "length" to the last key's time. Properties:
//   position  local position, [x, y] (z kept) or [x, y, z], world units
//   rotation  local rotation about z, degrees
//   scale     local scale, a number (uniform) or [x, y] / [x, y, z]
//   color     colour of the object's sprite renderer or UI graphic, [r, g, b(, a)] or "#rrggbb"
//   alpha     only the alpha of that colour, 0..1
//   active    whether the object is shown, true or false
// With "relative" set, position and rotation add to the pose the object had before any clip
// moved it, and scale multiplies it, so one clip serves characters placed anywhere.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ink {

enum class ClipProperty { Position, Rotation, Scale, Color, Alpha, Active };

std::string_view ClipPropertyName(ClipProperty p);

struct ClipKey {
  float time = 0;       // seconds from the clip's start
  float value[4] = {};  // as many components as the property has
};

struct ClipTrack {
  std::string path;  // "" for the object playing the clip, else "Child/Grandchild"
  ClipProperty property = ClipProperty::Position;
  bool keepZ = false;         // position keys gave only x and y
  std::vector<ClipKey> keys;  // at least one, times never going backwards
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds
  bool loop = false;
  bool relative = false;
  std::vector<ClipTrack> tracks;
};

// Number of value components a property's keys carry.
int ComponentCount(ClipProperty p);

// The track's value at `time` seconds (clip time, not wrapped): out gets ComponentCount values.
void SampleTrack(const ClipTrack& track, float time, float out[4]);

// Where in the clip a playback that has run `elapsed` seconds is: wrapped for looping clips,
// held at the end otherwise.
float ClipTime(const AnimationClip& clip, double elapsed);

// Reads a clip. `fileName` ("animations/idle.json") and the JSON path start every error line;
// `defaultName` is used when the file gives no "name". Returns "" with *out filled, or the error.
std::string ParseAnimationClip(const nlohmann::json& json, std::string_view fileName,
                               std::string_view defaultName, AnimationClip* out);

}  // namespace ink
