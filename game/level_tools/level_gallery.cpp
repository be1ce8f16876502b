/*
 * Draws a campaign's levels onto one PNG. RenderGallery plays the levels one after another in a
 * single session, reads the pixels back from the game's backend and copies them onto a second,
 * software backend that serves as the sheet. GalleryPicture and GallerySheetSize share the same
 * cell arithmetic and must change together, or cells would fall off the sheet. A level that fails
 * keeps its cell and adds a problem line, while a failure to start or to save sets the report's
 * error.
 */
#include "game/level_tools/level_gallery.h"

#include <algorithm>

#include "engine/render/backend/text_renderer.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"

namespace ink {

namespace {

constexpr Color kSheet{0.16f, 0.15f, 0.22f, 1};    // behind the cells
constexpr Color kMissing{0.55f, 0.16f, 0.18f, 1};  // a level that could not be pictured
constexpr Color kLabel{0.96f, 0.95f, 0.9f, 1};

}  // namespace

// With the default sizes and 8 columns, index 9 is column 1, row 1: x = 8 + 328 = 336 and y = 8 +
// 212 = 220. The clamp to one column avoids dividing by zero.
PixelRect GalleryPicture(int index, const GalleryDef& def) {
  const int columns = std::max(1, def.columns);
  const int col = index % columns, row = index / columns;
  return {float(def.gap + col * (def.thumbWidth + def.gap)),
          float(def.gap + row * (def.thumbHeight + def.labelHeight + def.gap)),
          float(def.thumbWidth), float(def.thumbHeight)};
}

PixelSize GallerySheetSize(int cells, const GalleryDef& def) {
  // Fewer levels than columns narrow the sheet: 3 cells at default sizes are 8 + 3 * 328 = 992 px
  // wide.
  const int columns = std::max(1, std::min(def.columns, std::max(cells, 1)));
  // Rounds up, so 10 cells in 8 columns take (10 + 7) / 8 = 2 rows.
  const int rows = std::max(1, (cells + std::max(1, def.columns) - 1) / std::max(1, def.columns));
  return {def.gap + columns * (def.thumbWidth + def.gap),
          def.gap + rows * (def.thumbHeight + def.labelHeight + def.gap)};
}

std::string GalleryLabel(const LevelEntry& level) {
  if (level.levelNumber <= 0) return "?";
  if (level.poolEntry > 0) return "P" + std::to_string(level.poolEntry);
  return std::to_string(level.levelNumber);
}

GalleryReport RenderGallery(const LevelMode& mode, const GalleryDef& def,
                            const std::string& pngPath) {
  GalleryReport report;
  LevelSelection levels = def.levels;
  levels.dataDir = def.session.dataDir;
  std::vector<LevelEntry> entries = ReadCampaign(mode.Campaign(), levels).ToPlay(levels);
  if (entries.empty()) {
    report.error = "no levels to picture under " + levels.dataDir;
    return report;
  }

  SessionDef sd = def.session;
  sd.pictures = true;
  LevelSession session(mode, sd);
  if (std::string err = session.Init(); !err.empty()) {
    report.error = err;
    return report;
  }

  const PixelSize size = GallerySheetSize(int(entries.size()), def);
  BackendDef bd;
  bd.width = size.width;
  bd.height = size.height;
  std::unique_ptr<RenderBackend> sheet = CreateRenderBackend(BackendKind::Software, bd);
  if (!sheet) {
    report.error = "cannot create a software surface for the sheet";
    return report;
  }
  TextRenderer text(*sheet);
  sheet->BeginFrame(kSheet);
  std::vector<TextureId> textures;  // kept until the sheet is saved: drawing may be batched
  for (size_t i = 0; i < entries.size(); ++i) {
    const PixelRect cell = GalleryPicture(int(i), def);
    RgbaImage picture;
    // The stored solution's opening closes a screen that greets the level (a rating, an offer).
    const InputScript opening = LevelOpening(mode, sd.dataDir, entries[i]);
    // From here `err` carries the first failure through the steps below; each one runs only while
    // it is empty.
    std::string err = session.Place(entries[i], std::max(1, def.settleFrames), &opening);
    if (err.empty()) {
      // The frame is drawn and presented by now; the software surface still holds it.
      if (!session.runner().backend() || !session.runner().backend()->ReadPixels(picture))
        err = "the game drew no picture";
    }
    TextureId tex;
    if (err.empty())
      tex = sheet->CreateTexture(picture.width, picture.height, picture.pixels.data(), 0);
    if (err.empty() && tex.IsNull()) err = "the picture could not be put on the sheet";
    if (err.empty()) {
      textures.push_back(tex);
      sheet->DrawQuad(tex, cell);
      ++report.pictured;
    } else {
      // The failed level still fills its own cell, so later pictures stay where GalleryPicture
      // puts them.
      sheet->DrawRoundedRect(cell, 6, kMissing);
      report.problems.push_back(entries[i].file + ": " + err);
    }
    // Centred in the band under the picture: a 24 px band puts 18 px text 12 px below the
    // picture's edge.
    text.DrawText(GalleryLabel(entries[i]),
                  {cell.x + cell.w / 2, cell.Bottom() + def.labelHeight / 2.0f},
                  def.labelHeight * 0.75f, kLabel, TextAlign::Center, TextVAlign::Middle);
  }
  // Saved even when some levels had problems, and before the textures its quads refer to are
  // destroyed.
  if (!sheet->SavePng(pngPath)) report.error = "cannot write " + pngPath;
  for (TextureId t : textures) sheet->DestroyTexture(t);
  return report;
}

}  // namespace ink
