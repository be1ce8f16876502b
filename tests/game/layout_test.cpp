// Every screen of every scene on every window shape a desktop player may have (16:9, 4:3,
// portrait 9:16, ultra-wide 21:9): the HUD as the scene starts, then each panel and popup shown
// on its own. A text or a control that leaves the screen, a text that does not fit its box, or
// two that overlap on one screen fail the test, found from rectangles (engine/ui/layout_check).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/backend/text_renderer.h"
#include "engine/runner/runner.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_order.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/rect_transform.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

struct Window {
  int width, height;
};
const Window kWindows[] = {{1280, 720}, {960, 720}, {720, 1280}, {2560, 1080}};

// The scenes a player meets, those of modes not built yet left out.
std::vector<std::string> Scenes() {
  std::vector<std::string> out;
  for (const char* s : {"MainMenu", "GameplayDTS", "GameplaySD", "GamePlay_TM"})
    if (fs::exists(fs::path(INKFALL_TEST_DATA_DIR) / "scenes" / (std::string(s) + ".json")))
      out.push_back(s);
  return out;
}

// The screens of a scene's canvases that start hidden: panels, popups, loading screens.
std::vector<ObjectRef> HiddenScreens(Runtime& rt) {
  std::vector<ObjectRef> out;
  for (Canvas* c : rt.FindObjectsOfType<Canvas>(true)) {
    if (c->object().scene() != rt.activeScene()) continue;
    for (const ObjectRef& child : c->transform().children())
      if (Object* o = child.get(); o && !o->activeSelf() && CoversItsParent(*o))
        out.push_back(child);
  }
  return out;
}

TEST(LayoutTest, NoScreenOfAnySceneOverlapsOrLeavesTheWindowOnAnyShape) {
  SetLogToStderr(false);
  const fs::path dir = fs::temp_directory_path() / ("inkfall-layout-" + std::to_string(::getpid()));
  std::vector<std::string> problems;
  for (const std::string& scene : Scenes()) {
    for (const Window& w : kWindows) {
      fs::remove_all(dir);
      RunOptions options;
      options.headless = true;
      options.dataDir = INKFALL_TEST_DATA_DIR;
      options.userDir = (dir / "user").string();
      options.scene = scene;
      options.width = w.width;
      options.height = w.height;
      Runner runner(options);
      ASSERT_EQ(runner.Init(), "") << scene;
      runner.StepUntil([] { return false; }, 20);
      TextRenderer text(*runner.backend());
      const std::string where = Format("{0} at {1}x{2}", scene, w.width, w.height);
      auto check = [&](const std::string& screen, const Object* only) {
        LayoutCheckDef def;
        def.onlyLayer = only;
        for (const std::string& p : CheckLayout(text, def))
          problems.push_back(where + ", " + screen + ": " + p);
      };
      check("as it starts", nullptr);
      for (const ObjectRef& screen : HiddenScreens(runner.runtime())) {
        Object* o = screen.get();
        if (!o) continue;
        const std::string name = o->Path();
        o->SetActive(true);
        runner.Step();
        if (Object* shown = screen.get(); shown && shown->activeSelf()) {
          check(name, shown);
          shown->SetActive(false);
        }
        runner.Step();
      }
    }
  }
  fs::remove_all(dir);
  SetLogToStderr(true);
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

}  // namespace
}  // namespace ink
