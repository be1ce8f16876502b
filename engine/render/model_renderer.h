#pragma once
// A character's model, drawn flat as a sprite with a colour. In `pieces` mode it is a broken
// model: the picture is cut into a grid of cells and child i (in sibling order) carries cell i
// (row by row from the top-left), so the pieces fly apart wherever physics pushes the children.
// Hiding a child hides its piece.
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace ink {

class ModelRenderer : public Renderer {
 public:
  std::string sprite;            // a name under data/sprites/; empty: a plain rectangle
  Color color = Color::White();  // multiplies the picture, alpha included
  Vec2 size;                     // world units of the whole model; zero: the natural size
  bool flipX = false;
  bool flipY = false;
  bool pieces = false;  // broken: one grid cell per child instead of the whole picture
  int pieceColumns = 2;
  int pieceRows = 2;

  void Reflect(FieldVisitor& v) override;
  void Draw(RenderBackend& backend, const Camera& camera) override;
  uint64_t Look() const override;  // 0 in pieces: they fly apart
  // The whole picture, which its pieces share.
  bool Prepare(RenderBackend& backend, const Camera& camera, bool upload) override;

  Vec2 DrawSize() const;
  // World units, before the children's own scale.
  Vec2 PieceSize() const;
  // Puts the first columns x rows children at the centres of their cells, unturned, as the
  // whole model would show them.
  void LayOutPieces();
};

}  // namespace ink
