// Mode 1's hint draws the stroke over the level, so on every window shape each piece of it must
// sit on the same spot of the world as on the 16:9 window the levels are drawn for: the hint's
// canvas and the camera fit the window by the same rule, or the hand points at thin air.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/runner/runner.h"
#include "engine/ui/ui_system.h"
#include "game/dts/hint_script_dts.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

struct Window {
  int width, height;
};
constexpr Window kReference{1280, 720};
const Window kOthers[] = {{960, 720}, {720, 1280}, {2560, 1080}};

std::vector<std::string> LevelTemplates() {
  std::vector<std::string> out;
  for (const auto& entry :
       fs::directory_iterator(fs::path(INKFALL_TEST_DATA_DIR) / "templates/levels/dts"))
    if (entry.path().extension() == ".json")
      out.push_back("levels/dts/" + entry.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Where each shown piece of each level's hint is drawn, as world points through the camera.
using HintPoints = std::map<std::string, std::vector<Vec2>>;

HintPoints DrawnHints(const Window& w, const std::vector<std::string>& levels) {
  const ScratchDir dir("hint");
  RunOptions options;
  options.headless = true;
  options.dataDir = INKFALL_TEST_DATA_DIR;
  options.userDir = (dir / "user").string();
  options.scene = "GameplayDTS";
  options.width = w.width;
  options.height = w.height;
  Runner runner(options);
  HintPoints out;
  EXPECT_EQ(runner.Init(), "");
  runner.StepUntil([] { return false; }, 5);
  Runtime& rt = runner.runtime();
  UiSystem* ui = UiSystem::Get();
  for (const std::string& level : levels) {
    std::string error;
    Object* proto = runner.data().Template(level, &error);
    if (!proto) {
      ADD_FAILURE() << level << ": " << error;
      continue;
    }
    Object& placed = rt.Instantiate(*proto);
    runner.Step();
    Camera* camera = Camera::main();
    std::vector<HintScriptDTS*> hints;
    for (HintScriptDTS* h : rt.FindObjectsOfType<HintScriptDTS>(true))
      if (h->object().transform().IsChildOf(placed.transform())) hints.push_back(h);
    if (hints.size() != 1 || !camera) {
      ADD_FAILURE() << level << ": " << hints.size() << " hints, camera " << bool(camera);
    } else {
      Object& hint = hints[0]->object();
      hint.SetActive(true);
      for (const ObjectRef& child : hint.transform().children()) {
        const Object* piece = child.get();
        std::optional<PixelRect> rect = piece ? ui->ScreenRect(*piece) : std::nullopt;
        if (!rect) continue;
        // Pixel rects are top-left based; the camera's screen points bottom-left.
        const Vec2 centre{rect->x + rect->w * 0.5f, w.height - (rect->y + rect->h * 0.5f)};
        out[level].push_back(camera->ScreenToWorldPoint({centre.x, centre.y, 0}).xy());
      }
    }
    rt.Destroy(placed.ref());
    runner.Step();
  }
  return out;
}

TEST(DtsHintFrame, EveryLevelsHintSitsOnTheSameSpotOfTheLevelOnEveryWindowShape) {
  SetLogToStderr(false);
  const std::vector<std::string> levels = LevelTemplates();
  ASSERT_FALSE(levels.empty());
  const HintPoints reference = DrawnHints(kReference, levels);
  EXPECT_EQ(reference.size(), levels.size()) << "a level without a drawn hint";
  for (const Window& w : kOthers) {
    const HintPoints here = DrawnHints(w, levels);
    for (const auto& [level, points] : reference) {
      SCOPED_TRACE(Format("{0} at {1}x{2}", level, w.width, w.height));
      auto found = here.find(level);
      ASSERT_NE(found, here.end());
      ASSERT_EQ(found->second.size(), points.size());
      // A twentieth of a unit: a few pixels on any of these windows.
      for (size_t i = 0; i < points.size(); ++i)
        EXPECT_LT(Distance(found->second[i], points[i]), 0.05f)
            << "piece " << i << " at " << found->second[i].x << ", " << found->second[i].y
            << " instead of " << points[i].x << ", " << points[i].y;
    }
  }
  SetLogToStderr(true);
}

}  // namespace
}  // namespace ink
