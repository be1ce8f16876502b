#pragma once
// Places the mode-1 level when the scene starts: a fixed level by number (1 to 65), then the
// random pool, and reports the start.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class LevelControllerDTS : public Component {
 public:
  static inline Ref<LevelControllerDTS> instance;

  std::vector<LazyTemplateRef> Levels;  // entry n is level n; entry 0 unused
  int currentLevelNumber = 0;
  int randomLevelNumber = 0;
  std::vector<LazyTemplateRef> randomLevels;  // entries 1 to 40; entry 0 unused
  ObjectRef levelInstance;
  bool quorlinChange = false;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
};

}  // namespace ink
