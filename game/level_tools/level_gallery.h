#pragma once
// A contact sheet of a mode's whole campaign: every level placed in the headless game, pictured a
// moment after it starts (and after its stored solution's opening clicks, which close a screen
// that greets the level), and laid out in numbered cells of one PNG.
#include <string>
#include <vector>

#include "engine/render/backend/render_backend.h"
#include "game/level_tools/campaign.h"
#include "game/level_tools/level_session.h"

namespace ink {

class LevelMode;

struct GalleryDef {
  SessionDef session;  // pictures are always on; width and height are the size rendered at
  LevelSelection levels;
  int thumbWidth = 320;   // px, each picture on the sheet
  int thumbHeight = 180;  // px
  int columns = 8;
  int settleFrames = 20;  // frames the level runs before its picture is taken
  int gap = 8;            // px around cells
  int labelHeight = 24;   // px band under each picture for its number
};

struct GalleryReport {
  int pictured = 0;
  std::vector<std::string> problems;  // levels that could not be pictured, one line each
  std::string error;                  // nothing was written
  bool ok() const { return error.empty() && problems.empty(); }
};

// Where cell `index` (0-based, row by row) and its picture go on the sheet.
PixelRect GalleryPicture(int index, const GalleryDef& def);
PixelSize GallerySheetSize(int cells, const GalleryDef& def);
// "7" for a fixed level, "P7" for a pool entry, "?" for a level the scene does not list.
std::string GalleryLabel(const LevelEntry& level);

GalleryReport RenderGallery(const LevelMode& mode, const GalleryDef& def,
                            const std::string& pngPath);

}  // namespace ink
