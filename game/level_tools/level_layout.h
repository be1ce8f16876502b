#pragma once
// The near-copy check: a level's layout as a set of pieces (what each is and where, how big),
// and a comparison that finds a level that is another with its pieces shifted, mirrored or
// renumbered. Pieces are what the player meets: every active object with a collider, and each
// unit of the mode (a character) as one piece wherever its parts are. Names and order do not
// count, so renaming or reordering the same pieces is still the same level. Any thread with a
// runtime for the trees it reads.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/level_tools/campaign.h"

namespace ink {

class LevelMode;
class Object;

// What counts as one piece, per mode.
struct LayoutRules {
  // Objects with one of these tags are one piece each (kind = the tag), at their position,
  // whatever they hold: a character, a hive.
  std::vector<std::string> unitTags;
};

struct LayoutPiece {
  std::string kind;  // "Enemy", "BoxCollider2D+Rigidbody2D+WheelScriptDTS", ...
  Vec2 center;       // world units (the level sits at the origin)
  Vec2 size;         // of the colliders' bounds, units; zero for a unit
  std::string path;  // for messages
};

struct LevelShape {
  LevelEntry level;
  std::vector<LayoutPiece> pieces;
};

// The pieces of a loaded level tree.
std::vector<LayoutPiece> LayoutPieces(const Object& root, const LayoutRules& rules);

// How close two pieces must be to count as the same one, after the best shift.
struct NearCopyDef {
  float positionTolerance = 0.5f;  // units between centres
  float sizeTolerance = 0.3f;      // units of difference in either side ...
  float sizeShare = 0.15f;         // ... or this share of the larger side, whichever is more
  // A piece at least this wide is a floor (or a roof) across the whole level: where it sits
  // sideways says nothing, so it is matched by height and size only, and a copy that moves
  // everything but the floor sideways is still found.
  float spanningWidth = 12;  // units
};

// How `b` is a near-copy of `a` ("mirrored and shifted by (1.5, 0)", "the same pieces"), or ""
// when it is a level of its own.
std::string NearCopyOf(const LevelShape& a, const LevelShape& b, const NearCopyDef& def = {});

struct NearCopyReport {
  int levelsCompared = 0;
  std::vector<LevelProblem> problems;  // one per pair: the later level's file, what it copies
  std::string error;                   // the project would not load
  bool ok() const { return error.empty() && problems.empty(); }
};

// Compares every selected level of the mode with every other (levels that do not load are
// the validator's to report and are left out here).
NearCopyReport FindNearCopies(const LevelMode& mode, const LevelSelection& selection,
                              const NearCopyDef& def = {});

}  // namespace ink
