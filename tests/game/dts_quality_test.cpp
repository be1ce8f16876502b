// The mode-1 stroke under the graphics quality: a lower dot density leaves some of the stamped
// places bare but keeps every point and collider, and a shipped level plays out the same at
// Low as at High.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/ads_sdk.h"
#include "engine/render/quality.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "game/dts/circle_pool_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/line_new_dts.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

class DtsQualityDots : public ::testing::Test {
 protected:
  void SetUp() override {
    QualitySettings::Reset();
    GameManagerDTS::instance.Reset();  // no manager: stamping is not gated
    CirclePoolDTS::instance.Reset();
    ASSERT_EQ(data.LoadProject(rt), "");
    std::string error;
    Object* dot = data.Template("dts/dot", &error);
    ASSERT_NE(dot, nullptr) << error;
    pool = rt.CreateObject("Circle Pool").AddComponent<CirclePoolDTS>();
    pool->circleObject = TemplateRef{"dts/dot", dot->ref()};
    pool->numberOfObjectsToPool = 100;
    line = data.Template("dts/line", &error);
    ASSERT_NE(line, nullptr) << error;
    rt.Frame(1.0 / 60);
  }
  void TearDown() override { QualitySettings::Reset(); }

  // A line made at a dot density, fed points along the x axis, stamped once per point batch.
  struct Drawn {
    std::vector<float> dotsX;
    std::vector<Vec2> points;
    int colliders = 0;
  };
  Drawn Draw(float density, const std::vector<std::vector<float>>& batches) {
    QualityPreset p;
    p.dotDensity = density;
    QualitySettings::SetPresets({p});
    QualitySettings::SetQualityLevel(0);
    Object& obj = rt.Instantiate(*line);
    auto* l = obj.GetComponent<LineNewDTS>();
    l->distanceBetweenInstances = 0.25f;
    for (const std::vector<float>& xs : batches) {
      for (float x : xs) l->AddPoint({x, 0});
      for (int i = 0; i < 8; ++i) rt.Frame(1.0 / 60);  // one stamping pass
    }
    Drawn out;
    for (int i = 0; i < obj.transform().childCount(); ++i)
      out.dotsX.push_back(obj.transform().GetChild(i).localPosition().x);
    out.points = l->points;
    out.colliders = int(obj.GetComponents<CircleCollider2D>().size());
    rt.DestroyImmediate(obj);
    return out;
  }

  Runtime rt;
  DataSet data{INKFALL_TEST_DATA_DIR};
  CirclePoolDTS* pool = nullptr;
  Object* line = nullptr;
};

TEST_F(DtsQualityDots, DensityThinsTheDotsButNotTheStroke) {
  // Two passes: 0..2 (eight places a quarter apart), then 2..3 (four more).
  const std::vector<std::vector<float>> batches = {{0, 1, 2}, {3}};
  struct Case {
    float density;
    std::vector<float> dotsX;
  };
  const Case cases[] = {
      {1, {0, 0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 1.75f, 2, 2.25f, 2.5f, 2.75f}},
      {0.75f, {0, 0.5f, 0.75f, 1, 1.5f, 1.75f, 2, 2.5f, 2.75f}},
      // Every other place, carried across passes.
      {0.5f, {0, 0.5f, 1, 1.5f, 2, 2.5f}},
  };
  const Drawn full = Draw(1, batches);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.density);
    Drawn d = Draw(c.density, batches);
    ASSERT_EQ(d.dotsX.size(), c.dotsX.size());
    for (size_t i = 0; i < d.dotsX.size(); ++i) EXPECT_NEAR(d.dotsX[i], c.dotsX[i], 1e-4f) << i;
    EXPECT_EQ(d.points, full.points);
    EXPECT_EQ(d.colliders, 4);
  }
}

// ---------------------------------------------------------------- a level at Low

// What a headless run of a level's stored solution ends with.
struct Outcome {
  bool won = false;
  long frame = 0;  // the frame the win panel came up
  std::vector<Vec2> points;
  Vec3 linePosition;
  float lineRotation = 0;
  int dots = 0;
};

Outcome PlaySolution(int level, int quality) {
  QualitySettings::Reset();
  if (quality >= 0) QualitySettings::SetQualityLevel(quality);
  const ScratchDir dir("dts-quality-" + std::to_string(quality));
  {
    auto store = Store::Open((dir / "progress.db").string());
    store->SetInt("currentLevelNumberDTS", level);
  }
  char name[64];
  std::snprintf(name, sizeof name, "levels/dts/level_%02d.solution.txt", level);
  RunOptions o;
  o.headless = true;
  o.scene = "GameplayDTS";
  o.dataDir = INKFALL_TEST_DATA_DIR;
  o.userDir = dir.string();
  o.inputScript = (dir / "input.txt").string();
  std::ofstream(o.inputScript) << ReadText(fs::path(INKFALL_TEST_DATA_DIR) / name);

  Outcome out;
  {
    Runner runner(o);
    EXPECT_EQ(runner.Init(), "");
    auto shown = [&] {
      Object* p = runner.runtime().FindByPath("Canvas/WinPanel", runner.runtime().activeScene());
      return p && p->activeInHierarchy();
    };
    out.won = runner.StepUntil(shown, 20 * 60);
    out.frame = runner.frame();
    if (LineNewDTS* line = LineNewDTS::instance.get()) {
      out.points = line->points;
      out.linePosition = line->transform().position();
      out.lineRotation = line->transform().rotation();
      out.dots = line->transform().childCount();
    }
  }
  AdsSdk::Instance().Reset();
  QualitySettings::Reset();
  return out;
}

TEST(DtsQualityLevel, ASolutionWinsAtLowJustAsAtHigh) {
  SetLogToStderr(false);
  const int level = 1;
  Outcome high = PlaySolution(level, -1);
  Outcome low = PlaySolution(level, 0);
  SetLogToStderr(true);
  ASSERT_TRUE(high.won);
  ASSERT_TRUE(low.won) << "level " << level << " lost at Low";
  EXPECT_EQ(low.frame, high.frame);
  EXPECT_EQ(low.points, high.points);
  EXPECT_NEAR(low.linePosition.x, high.linePosition.x, 1e-5f);
  EXPECT_NEAR(low.linePosition.y, high.linePosition.y, 1e-5f);
  EXPECT_NEAR(low.lineRotation, high.lineRotation, 1e-4f);
  // The Low run did draw at half density: the same places, every other one.
  ASSERT_GT(high.dots, 2);
  EXPECT_EQ(low.dots, (high.dots + 1) / 2);
}

}  // namespace
}  // namespace ink
