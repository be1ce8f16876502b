/*
 * Draws a model either as one textured quad or as a grid of quads, one per child. DrawSize settles
 * the model's size and PieceSize divides it by the grid; LayOutPieces and Draw number the cells
 * the same way, so laid-out pieces join into the whole picture. In pieces mode each quad takes its
 * place from the child's transform and its share of the texture from the child's index.
 */
#include "engine/render/model_renderer.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/render/sprite_library.h"
#include "engine/render/sprite_quad.h"
#include "engine/render/world_view.h"

namespace ink {

INK_COMPONENT(ModelRenderer) {
  t.Method("LayOutPieces", &ModelRenderer::LayOutPieces);
}

void ModelRenderer::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v("sprite", sprite);
  v("color", color);
  v("size", size);
  v("flipX", flipX);
  v("flipY", flipY);
  v("pieces", pieces);
  v("pieceColumns", pieceColumns);
  v("pieceRows", pieceRows);
}

Vec2 ModelRenderer::DrawSize() const {
  // Both sides must be positive: a size of (3, 0) counts as unset. Without a sprite or a current
  // library the size falls back to 1 x 1.
  if (size.x > 0 && size.y > 0) return size;
  if (!sprite.empty())
    if (SpriteLibrary* lib = SpriteLibrary::Current()) return lib->NaturalSize(sprite);
  return {1, 1};
}

Vec2 ModelRenderer::PieceSize() const {
  Vec2 s = DrawSize();
  return {s.x / float(std::max(1, pieceColumns)), s.y / float(std::max(1, pieceRows))};
}

void ModelRenderer::LayOutPieces() {
  int cols = std::max(1, pieceColumns), rows = std::max(1, pieceRows);
  Vec2 whole = DrawSize(), cell = PieceSize();
  Transform& t = transform();
  for (int i = 0; i < std::min(t.childCount(), cols * rows); ++i) {
    int col = i % cols, row = i / cols;
    Transform& child = t.GetChild(i);
    // Cells count from the top-left while y points up, hence the minus for rows. A 2 x 2 model in
    // a 2 x 2 grid puts child 0 at (-0.5, 0.5) and child 3 at (0.5, -0.5).
    child.SetLocalPosition({-whole.x * 0.5f + (float(col) + 0.5f) * cell.x,
                            whole.y * 0.5f - (float(row) + 0.5f) * cell.y, 0});
    child.SetLocalRotation(0);
  }
}

uint64_t ModelRenderer::Look() const {
  return pieces ? 0 : SpriteQuadLook(transform(), sprite, color, size, flipX, flipY);
}

bool ModelRenderer::Prepare(RenderBackend& backend, const Camera& camera, bool upload) {
  const WorldView view = WorldView::Of(camera, backend.Size());
  return PrepareSpriteQuad(backend, SpriteQuad::Of(transform(), {}, DrawSize(), flipX, flipY, view),
                           sprite, upload, !pieces);
}

void ModelRenderer::Draw(RenderBackend& backend, const Camera& camera) {
  if (color.a <= 0) return;
  WorldView view = WorldView::Of(camera, backend.Size());
  SpriteLibrary* lib = sprite.empty() ? nullptr : SpriteLibrary::Current();
  if (!pieces) {
    SpriteQuad quad = SpriteQuad::Of(transform(), {}, DrawSize(), flipX, flipY, view);
    TextureId texture = lib ? lib->Texture(sprite, quad.ScreenExtent()) : TextureId{};
    DrawSpriteQuad(backend, view, quad, texture, color);
    return;
  }
  int cols = std::max(1, pieceColumns), rows = std::max(1, pieceRows);
  Vec2 cell = PieceSize();
  Transform& t = transform();
  TextureId texture;
  for (int i = 0; i < std::min(t.childCount(), cols * rows); ++i) {
    Transform& child = t.GetChild(i);
    // The index still advances past a hidden child, so the others keep their own cells.
    if (!child.object().activeInHierarchy()) continue;
    int col = i % cols, row = i / cols;
    // A flipped model swaps which cell each piece shows, so it still breaks into itself.
    int srcCol = flipX ? cols - 1 - col : col;
    // With three rows flipped, row 0 shows row 2 and row 1 keeps its own; the quad's flip flags
    // mirror the picture within the cell.
    int srcRow = flipY ? rows - 1 - row : row;
    SpriteQuad quad = SpriteQuad::Of(child, {}, cell, flipX, flipY, view);
    quad.uv = {float(srcCol) / float(cols), float(srcRow) / float(rows), 1.0f / float(cols),
               1.0f / float(rows)};
    // Fetched once, at the first active child, and shared by the rest. The size asked for is that
    // of the whole picture: a 40 px cell in a 2 x 3 grid asks for 120.
    if (lib && texture.IsNull())
      texture = lib->Texture(sprite, quad.ScreenExtent() * float(std::max(cols, rows)));
    DrawSpriteQuad(backend, view, quad, texture, color);
  }
}

}  // namespace ink
